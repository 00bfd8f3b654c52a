/*
  The evaluation plan of every template: what the recalculation and the check of conditions
  would otherwise derive from the template at every call. The triggers of 580_eval_plan.sql
  keep it current when rows, columns, conditions or their elements change; every creation
  and upgrade fills it anew for every template (RP_PLANALL, after the definitions), so an
  existing database gets its plan there.

  RP_PLANCELL: one row per enabled condition and cell of its main element (row, column of
  the condition's template). PRIO orders the kinds when several calculating conditions cover
  a cell (1 cell, 2 row, 3 column, 4 every cell); COLKIND 1 marks a column condition.
  D1 is the latest start and D2 the earliest end (9999-12-31: open) of the condition, the
  row and the column: all three are valid in a period exactly when D1 <= its end and
  D2 >= its start. CDATE1 is the column's start (the later column of one number wins).

  RP_PLANELEM: one row per element of an enabled condition, resolved: SREP the template it
  reads, SROW its row (null: the cell's own row), SCOL its column number (null: the cell's
  own column); D1 and D2 as above over the element's column and row.
*/

CREATE TABLE RP_PLANCELL (
    REPORT      INTEGER NOT NULL,
    RCONDID     INTEGER NOT NULL,
    ROW_ID      INTEGER NOT NULL,
    ROWNUM      INTEGER,
    COLID       INTEGER NOT NULL,
    COLNUM      SMALLINT NOT NULL,
    COLKIND     SMALLINT NOT NULL,
    PRIO        SMALLINT NOT NULL,
    CALC        SMALLINT NOT NULL,
    D1          DATE NOT NULL,
    D2          DATE NOT NULL,
    CDATE1      DATE,
    CONSTRAINT PK_RP_PLANCELL PRIMARY KEY (REPORT, RCONDID, ROW_ID, COLID)
);
CREATE INDEX IX_RP_PLANCELL_ROW ON RP_PLANCELL (ROW_ID);
CREATE INDEX IX_RP_PLANCELL_COL ON RP_PLANCELL (COLID);
CREATE INDEX IX_RP_PLANCELL_COND ON RP_PLANCELL (RCONDID);

CREATE TABLE RP_PLANELEM (
    CONDREPID   INTEGER NOT NULL,
    RCONDID     INTEGER NOT NULL,
    SREP        INTEGER NOT NULL,
    SROW        INTEGER,
    SCOL        SMALLINT,
    FACTOR      DOUBLE PRECISION,
    D1          DATE NOT NULL,
    D2          DATE NOT NULL,
    CONSTRAINT PK_RP_PLANELEM PRIMARY KEY (CONDREPID)
);
CREATE INDEX IX_RP_PLANELEM_COND ON RP_PLANELEM (RCONDID);

COMMIT;
