/*
  The history of figures: every change of a stored figure (REPDATA, REPFLOATROWDATA) and of
  an entry's state, written by the triggers of 540_history.sql. One row per changed row of
  figures (or per change of state): CHANGEDCOLS has bit n-1 set for each column n whose value
  changed, OLDn and NEWn hold the values before and after for those columns (null for the
  others); a floating row's name and code are OLDTEXT/NEWTEXT and OLDCODE/NEWCODE (bits 26 and
  27 of CHANGEDCOLS). So a change costs one row however many of its cells changed.

  KIND: 'D' a row of REPDATA ("ROW" = ROW_ID), 'F' a floating row ("ROW" = ROWNUM), 'S' the
  entry's state (OLDTEXT and NEWTEXT the states; an entry made has no old state, an entry
  deleted no new one), 'P' the entry's period closed or reopened (NEWTEXT '1' closed, '0'
  open). ACT: 'I' inserted, 'U' updated, 'D' deleted.
  CMD: the command that made the change, as the program names it for the transaction or the
  session (context variable KV_COMMAND): INPUT, CALC, IMPORT_XML, IMPORT_SHEET, CARRYOVER,
  CONSOLIDATION, RESTORE, or SQL when none was named (plain SQL, another program).

  No foreign key on DATAID: the history of an entry outlives the entry. Only the history
  procedures read it (PUBLIC may not), and they show only entries the user may read.
  CONFIG.HISTORYDAYS: how many days of history the purge keeps (null: all of it).
*/

CREATE SEQUENCE GEN_REPHISTORY_ID;

CREATE TABLE REPHISTORY (
    HISTID       BIGINT NOT NULL,
    DATAID       INTEGER NOT NULL,
    KIND         VARCHAR(1) NOT NULL,
    ACT          VARCHAR(1) NOT NULL,
    "ROW"        INTEGER,
    CHANGEDCOLS  INTEGER DEFAULT 0 NOT NULL,
    OLD1         DOUBLE PRECISION, NEW1         DOUBLE PRECISION,
    OLD2         DOUBLE PRECISION, NEW2         DOUBLE PRECISION,
    OLD3         DOUBLE PRECISION, NEW3         DOUBLE PRECISION,
    OLD4         DOUBLE PRECISION, NEW4         DOUBLE PRECISION,
    OLD5         DOUBLE PRECISION, NEW5         DOUBLE PRECISION,
    OLD6         DOUBLE PRECISION, NEW6         DOUBLE PRECISION,
    OLD7         DOUBLE PRECISION, NEW7         DOUBLE PRECISION,
    OLD8         DOUBLE PRECISION, NEW8         DOUBLE PRECISION,
    OLD9         DOUBLE PRECISION, NEW9         DOUBLE PRECISION,
    OLD10        DOUBLE PRECISION, NEW10        DOUBLE PRECISION,
    OLD11        DOUBLE PRECISION, NEW11        DOUBLE PRECISION,
    OLD12        DOUBLE PRECISION, NEW12        DOUBLE PRECISION,
    OLD13        DOUBLE PRECISION, NEW13        DOUBLE PRECISION,
    OLD14        DOUBLE PRECISION, NEW14        DOUBLE PRECISION,
    OLD15        DOUBLE PRECISION, NEW15        DOUBLE PRECISION,
    OLD16        DOUBLE PRECISION, NEW16        DOUBLE PRECISION,
    OLD17        DOUBLE PRECISION, NEW17        DOUBLE PRECISION,
    OLD18        DOUBLE PRECISION, NEW18        DOUBLE PRECISION,
    OLD19        DOUBLE PRECISION, NEW19        DOUBLE PRECISION,
    OLD20        DOUBLE PRECISION, NEW20        DOUBLE PRECISION,
    OLD21        DOUBLE PRECISION, NEW21        DOUBLE PRECISION,
    OLD22        DOUBLE PRECISION, NEW22        DOUBLE PRECISION,
    OLD23        DOUBLE PRECISION, NEW23        DOUBLE PRECISION,
    OLD24        DOUBLE PRECISION, NEW24        DOUBLE PRECISION,
    OLD25        DOUBLE PRECISION, NEW25        DOUBLE PRECISION,
    OLDTEXT      VARCHAR(120),
    NEWTEXT      VARCHAR(120),
    OLDCODE      VARCHAR(20),
    NEWCODE      VARCHAR(20),
    USERNAME     VARCHAR(63) CHARACTER SET UTF8 NOT NULL,
    CHANGED      TIMESTAMP NOT NULL,
    CMD          VARCHAR(20) NOT NULL,
    CONSTRAINT PK_REPHISTORY PRIMARY KEY (HISTID),
    CONSTRAINT CK_REPHISTORY_KIND CHECK (KIND IN ('D', 'F', 'S', 'P')),
    CONSTRAINT CK_REPHISTORY_ACT CHECK (ACT IN ('I', 'U', 'D'))
);
CREATE INDEX IX_REPHISTORY_DATAID ON REPHISTORY (DATAID, HISTID);
CREATE INDEX IX_REPHISTORY_CHANGED ON REPHISTORY (CHANGED);

ALTER TABLE CONFIG ADD HISTORYDAYS INTEGER;
ALTER TABLE CONFIG ADD CONSTRAINT CK_CONFIG_HISTORYDAYS CHECK (HISTORYDAYS IS NULL OR HISTORYDAYS > 0);
