/*
  Exceptions and working tables of the server procedures (510_procedures.sql), which are: copying figures between stored reports and
  the work table REPBUFFER, recalculation, consolidation, row detail, carry-over, the check
  of control conditions, and the helpers they share.

  Calculation model
  - A cell (row r, column number n) is computed when row r's SUMMARY is '1', or the valid
    column with COLNUM n has SUMMARY '1', or it lies in the main element of an enabled, valid
    condition with CALCULATE '1'. REPBUFFER.SUMMARY has '1' at position n for such cells.
  - The formula of a computed cell is the calculating condition whose main element covers it:
    a cell condition before a row condition before a column condition before a condition
    over every cell; the lowest RCONDID on ties. Its value is the sum of FACTOR times the
    second element's value at the corresponding place: the same column of the second row
    (row kind), the same row of the second column (column kind), the given cell (cell kind).
    An element of another template takes its value from that template's entry for the same
    organisation and period (no entry: 0). Nulls count as 0; a sum of nulls only is null.
  - A computed cell without a formula keeps its value when the report is recalculated.
  - Second elements of column conditions store SECONDROW = 0 (no row: "the same row").

  Working tables RP_* are private to the connection and emptied at commit (RP_BUFCONTEXT
  lives as long as the work-table rows it describes); every procedure that uses them empties
  them first, so several calls may share one transaction.
  Every procedure checks its input first and raises a custom exception with a Russian text;
  an exception undoes everything the call had written.
*/

/* ---------------------------------------------------------------- exceptions */

CREATE EXCEPTION E_REP_NULL_PARAM 'Не задан обязательный параметр @1 процедуры @2.';
CREATE EXCEPTION E_REP_NO_ENTRY 'Отчет с DATAID = @1 не найден в реестре отчетов.';
CREATE EXCEPTION E_REP_NO_BUFFER 'В буфере нет свода с DATAID = @1: сначала подготовьте сводный отчет.';
CREATE EXCEPTION E_REP_NO_TEMPLATE 'Шаблон отчета с REPID = @1 не найден.';
CREATE EXCEPTION E_REP_NO_PERIOD 'Период с PERID = @1 не найден.';
CREATE EXCEPTION E_REP_NO_COMPANY 'Организация с COMPID = @1 не найдена.';
CREATE EXCEPTION E_REP_NO_ROW 'Строка с ROW_ID = @1 не найдена в шаблоне отчета @2.';
CREATE EXCEPTION E_REP_NO_COLUMN 'Столбец с COLID = @1 не найден.';
CREATE EXCEPTION E_REP_NO_CONDITION 'Условие проверки с RCONDID = @1 не найдено.';
CREATE EXCEPTION E_REP_BAD_COLNUM 'Номер столбца @1 вне допустимых пределов (от 1 до 25).';
CREATE EXCEPTION E_REP_BAD_TYPE 'Недопустимый вид свода @1: ожидается -1 (организация с филиалами) или -2 (только филиалы).';
CREATE EXCEPTION E_REP_BAD_BUFFER 'Неизвестный вид буфера "@1": допустим только "R".';
CREATE EXCEPTION E_REP_FORMULA_CYCLE 'Расчет невозможен: формулы ячеек ссылаются друг на друга по кругу. Ячейки (строка, графа): @1.';
CREATE EXCEPTION E_REP_BAD_ELEMENT 'Неверный элемент условия проверки: @1';
CREATE EXCEPTION E_REP_BAD_COPY 'Неверные параметры переноса данных: @1';
CREATE EXCEPTION E_REP_FLOATING 'Отчет с DATAID = @1 имеет произвольное количество строк: его расчет и проверка условий на сервере не выполняются.';

/* ---------------------------------------------------------------- working tables */

/* Organisations whose figures take part (one for a report, a subtree for a consolidation). */
CREATE GLOBAL TEMPORARY TABLE RP_ORG (
    COMPID      INTEGER NOT NULL,
    CONSTRAINT PK_RP_ORG PRIMARY KEY (COMPID)
) ON COMMIT DELETE ROWS;

/* Organisations of a consolidation's subtree left out because the user may not read them. */
CREATE GLOBAL TEMPORARY TABLE RP_LEFTOUT (
    COMPID      INTEGER NOT NULL,
    CONSTRAINT PK_RP_LEFTOUT PRIMARY KEY (COMPID)
) ON COMMIT DELETE ROWS;

/* Templates whose cells the formulas read; MISSING = 1 when some organisation of RP_ORG
   has no entry of that template (its missing figures count as 0). */
CREATE GLOBAL TEMPORARY TABLE RP_SRCREP (
    REPORT      INTEGER NOT NULL,
    MISSING     SMALLINT DEFAULT 0 NOT NULL,
    CONSTRAINT PK_RP_SRCREP PRIMARY KEY (REPORT)
) ON COMMIT DELETE ROWS;

/* Entries of those templates for the organisations of RP_ORG in the period. */
CREATE GLOBAL TEMPORARY TABLE RP_ENTRY (
    REPORT      INTEGER NOT NULL,
    DATAID      INTEGER NOT NULL,
    CONSTRAINT PK_RP_ENTRY PRIMARY KEY (REPORT, DATAID)
) ON COMMIT DELETE ROWS;

/* Cells under evaluation: for a recalculation one row per computed cell with its formula
   (RCONDID), for the check one row per condition and cell of its main element, for a copy
   the cells to write (RCONDID 0). LVL is the evaluation order, VAL the computed value,
   SUM1 the stored value. */
CREATE GLOBAL TEMPORARY TABLE RP_CELL (
    RCONDID     INTEGER NOT NULL,
    ROW_ID      INTEGER NOT NULL,
    ROWNUM      INTEGER,
    COLNUM      SMALLINT NOT NULL,
    COLID       INTEGER,
    COLKIND     SMALLINT DEFAULT 0 NOT NULL,
    LVL         INTEGER,
    VAL         DOUBLE PRECISION,
    SUM1        DOUBLE PRECISION,
    CONSTRAINT PK_RP_CELL PRIMARY KEY (ROW_ID, COLNUM, RCONDID)
) ON COMMIT DELETE ROWS;

/* Second elements of the conditions under evaluation, resolved once: the template read
   (SREP), the row (SROW; null: the cell's own row) and the column number (SCOL; null: the
   cell's own column). Elements not valid in the period are left out. */
CREATE GLOBAL TEMPORARY TABLE RP_ELEM (
    RCONDID     INTEGER NOT NULL,
    SREP        INTEGER NOT NULL,
    SROW        INTEGER,
    SCOL        SMALLINT,
    FACTOR      DOUBLE PRECISION,
    SMASK       INTEGER
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_RP_ELEM_RCONDID ON RP_ELEM (RCONDID);

/* For a recalculation: per row, the bits (1 << (COLNUM - 1)) of its computed cells. */
CREATE GLOBAL TEMPORARY TABLE RP_CMASK (
    ROW_ID      INTEGER NOT NULL,
    MASK        INTEGER NOT NULL,
    CONSTRAINT PK_RP_CMASK PRIMARY KEY (ROW_ID)
) ON COMMIT DELETE ROWS;

/* Per condition under evaluation, its elements of the report itself gathered for evaluating
   whole rows at once: VA1..VA25 the sums of FACTOR times the columns of the elements' rows
   (elements naming a row: each cell reads its own column there), WB1..WB25 the factors of the
   columns of the cell's own row (elements naming a column), VC the elements naming one cell,
   FD the factor of elements naming neither (the cell itself); AMASK, BMASK, CDEP and DDEP
   tell which of those reach computed cells; OTHER = 1 when elements are read one by one. */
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
) ON COMMIT DELETE ROWS;

/* Terms read one by one (other templates, or the own template without an entry), with their
   values: FACTOR times the source cell. */
CREATE GLOBAL TEMPORARY TABLE RP_OTERM (
    RCONDID     INTEGER NOT NULL,
    ROW_ID      INTEGER NOT NULL,
    COLNUM      SMALLINT NOT NULL,
    VAL         DOUBLE PRECISION
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_RP_OTERM_CELL ON RP_OTERM (RCONDID, ROW_ID, COLNUM);

/* Terms of the formulas: FACTOR times the cell (SRC_ROW, SRC_COL) of template SRC_REPORT.
   DEP = 1: the source is itself a computed cell of the report (its value comes from
   RP_CELL); otherwise SRCVAL holds the source value. */
CREATE GLOBAL TEMPORARY TABLE RP_TERM (
    RCONDID     INTEGER NOT NULL,
    ROW_ID      INTEGER NOT NULL,
    COLNUM      SMALLINT NOT NULL,
    FACTOR      DOUBLE PRECISION,
    SRC_REPORT  INTEGER,
    SRC_ROW     INTEGER,
    SRC_COL     SMALLINT,
    DEP         SMALLINT DEFAULT 0 NOT NULL,
    SRCVAL      DOUBLE PRECISION
) ON COMMIT DELETE ROWS;
CREATE INDEX IX_RP_TERM_CELL ON RP_TERM (RCONDID, ROW_ID, COLNUM);

/* SUMMARY strings of rows that differ from the common one (row and cell conditions). */
CREATE GLOBAL TEMPORARY TABLE RP_ROWMASK (
    ROW_ID      INTEGER NOT NULL,
    MASK        VARCHAR(25) NOT NULL,
    CONSTRAINT PK_RP_ROWMASK PRIMARY KEY (ROW_ID)
) ON COMMIT DELETE ROWS;

/* Carry-over: target column number, source entry and source column number. */
CREATE GLOBAL TEMPORARY TABLE RP_COPYCOL (
    TCOL        SMALLINT NOT NULL,
    SRCDATAID   INTEGER NOT NULL,
    SRCREPORT   INTEGER NOT NULL,
    SCOL        SMALLINT NOT NULL,
    CONSTRAINT PK_RP_COPYCOL PRIMARY KEY (TCOL)
) ON COMMIT DELETE ROWS;

/* What a consolidation under a negative DATAID of the work table was made of, so that a
   computed cell of it can be evaluated again (SUMREPCOND). Lives as long as the rows. */
CREATE GLOBAL TEMPORARY TABLE RP_BUFCONTEXT (
    DATAID      INTEGER NOT NULL,
    REPORT      INTEGER NOT NULL,
    PERIOD      INTEGER NOT NULL,
    ROOT        INTEGER NOT NULL,
    INCLROOT    SMALLINT NOT NULL,
    CONSTRAINT PK_RP_BUFCONTEXT PRIMARY KEY (DATAID)
) ON COMMIT PRESERVE ROWS;

COMMIT;

