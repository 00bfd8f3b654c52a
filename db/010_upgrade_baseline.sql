/*
  The first upgrade step: brings a database made before the structure files were numbered
  for upgrades (every database whose R_SCRIPT names 002_procedures.sql, 003_state_triggers.sql
  or 004_rights.sql) to the structure of 001_schema.sql, 002_work_tables.sql and
  003_condrep_secondrow.sql as they are now. Each change is made only where the database
  lacks it, so on a new database the step changes nothing but R_SCRIPT's new column.

  What databases of earlier versions lack, from the oldest on:
  - the users' rights R_USERS, R_RIGHTS and their exceptions (added with the rights);
  - the working tables RP_LEFTOUT, RP_ELEM, RP_CMASK, RP_CVEC, RP_OTERM, the key order
    (ROW_ID, COLNUM, RCONDID) of RP_CELL and the indexes of the working tables as they are
    now (the recalculation's later forms);
  - the exception E_REP_FLOATING; every exception gets its present text.
  Figures, templates, conditions, register entries, users and rights are not touched. The
  procedures, triggers and views of the old version are replaced after the structure steps
  (the files from 500 on are applied again to every upgraded database).

  R_SCRIPT: the rows of the files of the old numbering give way to the rows of today's
  001-003 (keeping the time 001 was applied); CHECKSUM records the text of each definition
  file applied, so that a database whose definitions are older than the program's is known.

  The whole step runs in one transaction: a failure leaves the database as it was.
*/

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R_USERS')) THEN
        EXECUTE STATEMENT '
CREATE TABLE R_USERS (
    USERNAME     VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
    SETUP        VARCHAR(1) DEFAULT ''0'' NOT NULL,
    CONSTRAINT PK_R_USERS PRIMARY KEY (USERNAME),
    CONSTRAINT CK_R_USERS_SETUP CHECK (SETUP IN (''0'', ''1''))
)';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'R_RIGHTS')) THEN
        EXECUTE STATEMENT '
CREATE TABLE R_RIGHTS (
    USERNAME     VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
    BRANCH       INTEGER NOT NULL,
    SUBTREE      VARCHAR(1) DEFAULT ''0'' NOT NULL,
    RIGHTLEVEL   SMALLINT NOT NULL,
    CONSTRAINT PK_R_RIGHTS PRIMARY KEY (USERNAME, BRANCH),
    CONSTRAINT FK_R_RIGHTS_USERNAME FOREIGN KEY (USERNAME) REFERENCES R_USERS (USERNAME)
        ON DELETE CASCADE,
    CONSTRAINT FK_R_RIGHTS_BRANCH FOREIGN KEY (BRANCH) REFERENCES COMPANY (COMPID)
        ON DELETE CASCADE,
    CONSTRAINT CK_R_RIGHTS_SUBTREE CHECK (SUBTREE IN (''0'', ''1'')),
    CONSTRAINT CK_R_RIGHTS_RIGHTLEVEL CHECK (RIGHTLEVEL BETWEEN 1 AND 3)
)';
END^

EXECUTE BLOCK AS
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RP_LEFTOUT')) THEN
        EXECUTE STATEMENT '
CREATE GLOBAL TEMPORARY TABLE RP_LEFTOUT (
    COMPID      INTEGER NOT NULL,
    CONSTRAINT PK_RP_LEFTOUT PRIMARY KEY (COMPID)
) ON COMMIT DELETE ROWS';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RP_ELEM')) THEN
    BEGIN
        EXECUTE STATEMENT '
CREATE GLOBAL TEMPORARY TABLE RP_ELEM (
    RCONDID     INTEGER NOT NULL,
    SREP        INTEGER NOT NULL,
    SROW        INTEGER,
    SCOL        SMALLINT,
    FACTOR      DOUBLE PRECISION,
    SMASK       INTEGER
) ON COMMIT DELETE ROWS';
        EXECUTE STATEMENT 'CREATE INDEX IX_RP_ELEM_RCONDID ON RP_ELEM (RCONDID)';
    END
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RP_CMASK')) THEN
        EXECUTE STATEMENT '
CREATE GLOBAL TEMPORARY TABLE RP_CMASK (
    ROW_ID      INTEGER NOT NULL,
    MASK        INTEGER NOT NULL,
    CONSTRAINT PK_RP_CMASK PRIMARY KEY (ROW_ID)
) ON COMMIT DELETE ROWS';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RP_CVEC')) THEN
        EXECUTE STATEMENT '
CREATE GLOBAL TEMPORARY TABLE RP_CVEC (
    RCONDID     INTEGER NOT NULL,
    VA1         DOUBLE PRECISION,
    VA2         DOUBLE PRECISION,
    VA3         DOUBLE PRECISION,
    VA4         DOUBLE PRECISION,
    VA5         DOUBLE PRECISION,
    VA6         DOUBLE PRECISION,
    VA7         DOUBLE PRECISION,
    VA8         DOUBLE PRECISION,
    VA9         DOUBLE PRECISION,
    VA10        DOUBLE PRECISION,
    VA11        DOUBLE PRECISION,
    VA12        DOUBLE PRECISION,
    VA13        DOUBLE PRECISION,
    VA14        DOUBLE PRECISION,
    VA15        DOUBLE PRECISION,
    VA16        DOUBLE PRECISION,
    VA17        DOUBLE PRECISION,
    VA18        DOUBLE PRECISION,
    VA19        DOUBLE PRECISION,
    VA20        DOUBLE PRECISION,
    VA21        DOUBLE PRECISION,
    VA22        DOUBLE PRECISION,
    VA23        DOUBLE PRECISION,
    VA24        DOUBLE PRECISION,
    VA25        DOUBLE PRECISION,
    WB1         DOUBLE PRECISION,
    WB2         DOUBLE PRECISION,
    WB3         DOUBLE PRECISION,
    WB4         DOUBLE PRECISION,
    WB5         DOUBLE PRECISION,
    WB6         DOUBLE PRECISION,
    WB7         DOUBLE PRECISION,
    WB8         DOUBLE PRECISION,
    WB9         DOUBLE PRECISION,
    WB10        DOUBLE PRECISION,
    WB11        DOUBLE PRECISION,
    WB12        DOUBLE PRECISION,
    WB13        DOUBLE PRECISION,
    WB14        DOUBLE PRECISION,
    WB15        DOUBLE PRECISION,
    WB16        DOUBLE PRECISION,
    WB17        DOUBLE PRECISION,
    WB18        DOUBLE PRECISION,
    WB19        DOUBLE PRECISION,
    WB20        DOUBLE PRECISION,
    WB21        DOUBLE PRECISION,
    WB22        DOUBLE PRECISION,
    WB23        DOUBLE PRECISION,
    WB24        DOUBLE PRECISION,
    WB25        DOUBLE PRECISION,
    VC          DOUBLE PRECISION,
    FD          DOUBLE PRECISION,
    AMASK       INTEGER,
    BMASK       INTEGER,
    CDEP        SMALLINT,
    DDEP        SMALLINT,
    OTHER       SMALLINT,
    CONSTRAINT PK_RP_CVEC PRIMARY KEY (RCONDID)
) ON COMMIT DELETE ROWS';
    IF (NOT EXISTS (SELECT 1 FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'RP_OTERM')) THEN
    BEGIN
        EXECUTE STATEMENT '
CREATE GLOBAL TEMPORARY TABLE RP_OTERM (
    RCONDID     INTEGER NOT NULL,
    ROW_ID      INTEGER NOT NULL,
    COLNUM      SMALLINT NOT NULL,
    VAL         DOUBLE PRECISION
) ON COMMIT DELETE ROWS';
        EXECUTE STATEMENT 'CREATE INDEX IX_RP_OTERM_CELL ON RP_OTERM (RCONDID, ROW_ID, COLNUM)';
    END
END^

/* The key of RP_CELL as the recalculation reads it: by cell first. */
EXECUTE BLOCK AS
DECLARE FIRSTCOL VARCHAR(63);
BEGIN
    SELECT TRIM(S.RDB$FIELD_NAME) FROM RDB$RELATION_CONSTRAINTS C
    JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME
    WHERE C.RDB$RELATION_NAME = 'RP_CELL' AND C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'
      AND S.RDB$FIELD_POSITION = 0
    INTO :FIRSTCOL;
    IF (FIRSTCOL IS DISTINCT FROM 'ROW_ID') THEN
    BEGIN
        IF (FIRSTCOL IS NOT NULL) THEN
            EXECUTE STATEMENT 'ALTER TABLE RP_CELL DROP CONSTRAINT PK_RP_CELL';
        EXECUTE STATEMENT 'ALTER TABLE RP_CELL ADD CONSTRAINT PK_RP_CELL PRIMARY KEY (ROW_ID, COLNUM, RCONDID)';
    END
    IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_RP_CELL_CELL')) THEN
        EXECUTE STATEMENT 'DROP INDEX IX_RP_CELL_CELL';
    IF (EXISTS (SELECT 1 FROM RDB$INDICES WHERE RDB$INDEX_NAME = 'IX_RP_TERM_SRC')) THEN
        EXECUTE STATEMENT 'DROP INDEX IX_RP_TERM_SRC';
END^

SET TERM ; ^

CREATE OR ALTER EXCEPTION E_REP_NO_RIGHT 'Нет права @1 на организацию "@2" (COMPID = @3) у пользователя @4.';
CREATE OR ALTER EXCEPTION E_REP_NO_SETUP 'Нет права настройки шаблонов и условий отчетов у пользователя @1.';
CREATE OR ALTER EXCEPTION E_REP_NULL_PARAM 'Не задан обязательный параметр @1 процедуры @2.';
CREATE OR ALTER EXCEPTION E_REP_NO_ENTRY 'Отчет с DATAID = @1 не найден в реестре отчетов.';
CREATE OR ALTER EXCEPTION E_REP_NO_BUFFER 'В буфере нет свода с DATAID = @1: сначала подготовьте сводный отчет.';
CREATE OR ALTER EXCEPTION E_REP_NO_TEMPLATE 'Шаблон отчета с REPID = @1 не найден.';
CREATE OR ALTER EXCEPTION E_REP_NO_PERIOD 'Период с PERID = @1 не найден.';
CREATE OR ALTER EXCEPTION E_REP_NO_COMPANY 'Организация с COMPID = @1 не найдена.';
CREATE OR ALTER EXCEPTION E_REP_NO_ROW 'Строка с ROW_ID = @1 не найдена в шаблоне отчета @2.';
CREATE OR ALTER EXCEPTION E_REP_NO_COLUMN 'Столбец с COLID = @1 не найден.';
CREATE OR ALTER EXCEPTION E_REP_NO_CONDITION 'Условие проверки с RCONDID = @1 не найдено.';
CREATE OR ALTER EXCEPTION E_REP_BAD_COLNUM 'Номер столбца @1 вне допустимых пределов (от 1 до 25).';
CREATE OR ALTER EXCEPTION E_REP_BAD_TYPE 'Недопустимый вид свода @1: ожидается -1 (организация с филиалами) или -2 (только филиалы).';
CREATE OR ALTER EXCEPTION E_REP_BAD_BUFFER 'Неизвестный вид буфера "@1": допустим только "R".';
CREATE OR ALTER EXCEPTION E_REP_FORMULA_CYCLE 'Расчет невозможен: формулы ячеек ссылаются друг на друга по кругу. Ячейки (строка, графа): @1.';
CREATE OR ALTER EXCEPTION E_REP_BAD_ELEMENT 'Неверный элемент условия проверки: @1';
CREATE OR ALTER EXCEPTION E_REP_BAD_COPY 'Неверные параметры переноса данных: @1';
CREATE OR ALTER EXCEPTION E_REP_FLOATING 'Отчет с DATAID = @1 имеет произвольное количество строк: его расчет и проверка условий на сервере не выполняются.';
CREATE OR ALTER EXCEPTION E_REP_BAD_SECONDROW 'Строка с ROW_ID = @1 не найдена: второй элемент условия должен ссылаться на существующую строку (0 - для условий по столбцам).';

ALTER TABLE R_SCRIPT ADD CHECKSUM VARCHAR(64);

/* Rows of the old numbering: 002_procedures.sql, 003_state_triggers.sql, 004_rights.sql. */
UPDATE R_SCRIPT SET FILENAME = '001_schema.sql' WHERE FILENUM = 1;
INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED)
SELECT 1, '001_schema.sql', CURRENT_TIMESTAMP FROM RDB$DATABASE
WHERE NOT EXISTS (SELECT 1 FROM R_SCRIPT WHERE FILENUM = 1);
DELETE FROM R_SCRIPT WHERE FILENUM BETWEEN 2 AND 9
    AND FILENAME NOT IN ('002_work_tables.sql', '003_condrep_secondrow.sql');
INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED)
SELECT 2, '002_work_tables.sql', CURRENT_TIMESTAMP FROM RDB$DATABASE
WHERE NOT EXISTS (SELECT 1 FROM R_SCRIPT WHERE FILENUM = 2);
INSERT INTO R_SCRIPT (FILENUM, FILENAME, APPLIED)
SELECT 3, '003_condrep_secondrow.sql', CURRENT_TIMESTAMP FROM RDB$DATABASE
WHERE NOT EXISTS (SELECT 1 FROM R_SCRIPT WHERE FILENUM = 3);
