/*
  States of register entries and the integrity of second elements of conditions.

  States ('0' empty, 'N' new, 'U' changed, 'C' conditions changed, 'E' errors, '1' checked):
  a new entry is '0'; writing figures (RepFromBuffer, RECALCREPORT, COPYREPDATA, through
  RP_MARKWRITTEN) makes '0' 'N' and '1', 'E', 'C' 'U'; the check (CheckRepCond) sets 'E' or
  '1'; any change of a template's conditions or of their second elements turns the
  template's checked entries ('1', 'E') into 'C' (the triggers below).

  Second elements of column conditions have no row of their own ("the same row"): they
  store SECONDROW = 0, so the element can still be edited and posted by a data set that
  requires SECONDROW, and its row name shows as "(Все)". The foreign key of SECONDROW is
  therefore replaced by a trigger that accepts 0 or an existing row, and by the cascade
  from a deleted row to its elements.
*/

ALTER TABLE CONDREP DROP CONSTRAINT FK_CONDREP_SECONDROW;
CREATE INDEX IX_CONDREP_SECONDROW ON CONDREP (SECONDROW);

CREATE EXCEPTION E_REP_BAD_SECONDROW 'Строка с ROW_ID = @1 не найдена: второй элемент условия должен ссылаться на существующую строку (0 - для условий по столбцам).';

COMMIT;

