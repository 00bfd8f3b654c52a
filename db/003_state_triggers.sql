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

SET TERM ^ ;

/* Checked entries of template T whose conditions changed. */
CREATE PROCEDURE RP_CONDCHANGED (T INTEGER)
AS
BEGIN
    IF (T IS NOT NULL) THEN
        UPDATE REPORTLIST SET STATUS = 'C' WHERE REPORT = :T AND STATUS IN ('1', 'E');
END^

CREATE TRIGGER REPORTLIST_BI_STATUS FOR REPORTLIST ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
    IF (NEW.STATUS IS NULL) THEN
        NEW.STATUS = '0';
END^

CREATE TRIGGER REPCONDITION_AIUD_STATUS FOR REPCONDITION ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 10 AS
BEGIN
    IF (NOT DELETING) THEN
        EXECUTE PROCEDURE RP_CONDCHANGED(NEW.REPORT);
    IF (NOT INSERTING AND OLD.REPORT IS DISTINCT FROM IIF(DELETING, NULL, NEW.REPORT)) THEN
        EXECUTE PROCEDURE RP_CONDCHANGED(OLD.REPORT);
END^

CREATE TRIGGER CONDREP_AIUD_STATUS FOR CONDREP ACTIVE AFTER INSERT OR UPDATE OR DELETE
POSITION 10 AS
DECLARE T INTEGER;
BEGIN
    IF (NOT DELETING) THEN
    BEGIN
        SELECT REPORT FROM REPCONDITION WHERE RCONDID = NEW.REPCOND INTO :T;
        EXECUTE PROCEDURE RP_CONDCHANGED(T);
    END
    IF (NOT INSERTING AND OLD.REPCOND IS DISTINCT FROM IIF(DELETING, NULL, NEW.REPCOND)) THEN
    BEGIN
        T = NULL;
        SELECT REPORT FROM REPCONDITION WHERE RCONDID = OLD.REPCOND INTO :T;
        EXECUTE PROCEDURE RP_CONDCHANGED(T);
    END
END^

CREATE TRIGGER CONDREP_BIU_SECONDROW FOR CONDREP ACTIVE BEFORE INSERT OR UPDATE POSITION 10 AS
BEGIN
    IF (NEW.SECONDROW <> 0 AND NOT EXISTS (SELECT 1 FROM "ROW" WHERE ROW_ID = NEW.SECONDROW)) THEN
        EXCEPTION E_REP_BAD_SECONDROW USING (NEW.SECONDROW);
END^

CREATE TRIGGER ROW_AD_CONDREP FOR "ROW" ACTIVE AFTER DELETE POSITION 10 AS
BEGIN
    DELETE FROM CONDREP WHERE SECONDROW = OLD.ROW_ID;
END^

SET TERM ; ^

COMMIT;
