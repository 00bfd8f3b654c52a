/*
  The right to keep the dictionaries (organisations with their addresses, banks and
  accounts, periods and the working period, units, the owner and the categories): DICT '1'
  in R_USERS. The triggers of 530_rights.sql refuse a change of those tables to a listed
  user without it; while no user is listed every login may keep them.

  A change of a template's conditions turns its checked entries into "conditions changed";
  a user who may not enter for some of those organisations is refused with their names
  (E_REP_CHECKED_ELSEWHERE), since leaving them checked would claim a check they never had.
*/

ALTER TABLE R_USERS ADD DICT VARCHAR(1) DEFAULT '0' NOT NULL;
ALTER TABLE R_USERS ADD CONSTRAINT CK_R_USERS_DICT CHECK (DICT IN ('0', '1'));

CREATE EXCEPTION E_REP_NO_DICT 'Нет права ведения справочников (организации, периоды, единицы измерения, банки) у пользователя @1.';
CREATE EXCEPTION E_REP_CHECKED_ELSEWHERE 'Условия шаблона не изменены: отчеты по нему проверены в организациях, на которые у пользователя @1 нет права "ввод", и стали бы непроверенными: @2.';

COMMIT;
