/*
  How many leading value columns REPTOBUFFER copied into the work table for an entry, so that
  REPFROMBUFFER writes back exactly those and every other column of the entry keeps its stored
  figures. Lives as long as the work-table rows it describes (the connection's own, like
  REPBUFFER); ERASEBUFFER removes it with them.
*/

CREATE GLOBAL TEMPORARY TABLE RP_BUFCOPY (
    DATAID      INTEGER NOT NULL,
    COLS        SMALLINT NOT NULL,
    CONSTRAINT PK_RP_BUFCOPY PRIMARY KEY (DATAID),
    CONSTRAINT CK_RP_BUFCOPY_COLS CHECK (COLS BETWEEN 1 AND 25)
) ON COMMIT PRESERVE ROWS;

COMMIT;
