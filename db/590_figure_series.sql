/*
  A figure of a consolidation over a range of periods in one call: the dynamics window reads a
  row's movement here instead of consolidating the whole template once per period. The sums
  are the consolidation's own (RP_ORGSUMS, as RP_CONSOLIDATE reads them), over the
  organisations RP_FILLORGS chooses, with the same rights and the same left-out count.
*/

SET TERM ^ ;

/* Row "ROW", column COLNUM (1..25) of template REPORT summed over ROOT and the organisations
   below it (ROOT itself only when INCLROOT is 1) that the user may read, for every period of
   kind KIND (RP_PERIODKIND) lying within D1..D2, in date order. VAL is null where no entry has
   the figure or the row or the column is not valid in the period; LEFTOUT is the number of
   organisations the rights left out that have entries in the period. A consolidating
   template's cells are its formulas' values: refused here (its consolidation evaluates them
   period by period). */
CREATE OR ALTER PROCEDURE FIGURESERIES (ROOT INTEGER, INCLROOT SMALLINT, REPORT INTEGER, "ROW" INTEGER,
    COLNUM SMALLINT, KIND SMALLINT, D1 DATE, D2 DATE)
RETURNS (PERIOD INTEGER, VAL DOUBLE PRECISION, LEFTOUT INTEGER)
AS
DECLARE PD1 DATE;
DECLARE PD2 DATE;
DECLARE RD1 DATE;
DECLARE RD2 DATE;
DECLARE ISPARENT VARCHAR(1);
DECLARE VM VARCHAR(25);
DECLARE CM VARCHAR(25);
DECLARE VMI INTEGER;
DECLARE CMI INTEGER;
BEGIN
    IF (ROOT IS NULL) THEN
        EXCEPTION E_REP_NULL_PARAM USING ('ROOT', 'FIGURESERIES');
    IF (REPORT IS NULL) THEN
        EXCEPTION E_REP_NULL_PARAM USING ('REPORT', 'FIGURESERIES');
    IF ("ROW" IS NULL) THEN
        EXCEPTION E_REP_NULL_PARAM USING ('ROW', 'FIGURESERIES');
    IF (COLNUM IS NULL) THEN
        EXCEPTION E_REP_NULL_PARAM USING ('COLNUM', 'FIGURESERIES');
    IF (COLNUM < 1 OR COLNUM > 25) THEN
        EXCEPTION E_REP_BAD_COLNUM USING (COLNUM);
    IF (NOT EXISTS (SELECT 1 FROM COMPANY WHERE COMPID = :ROOT)) THEN
        EXCEPTION E_REP_NO_COMPANY USING (ROOT);
    SELECT ISPARENT FROM REPORT WHERE REPID = :REPORT INTO :ISPARENT;
    IF (ROW_COUNT = 0) THEN
        EXCEPTION E_REP_NO_TEMPLATE USING (REPORT);
    IF (ISPARENT = '1') THEN
        EXCEPTION E_REP_BAD_TYPE 'Шаблон с REPID = ' || REPORT || ' сводный: его графы считаются по формулам, '
            || 'ряд по периодам для него не строится (FIGURESERIES).';
    SELECT DATE1, DATE2 FROM "ROW" WHERE ROW_ID = :"ROW" AND REPORT = :REPORT INTO :RD1, :RD2;
    IF (ROW_COUNT = 0) THEN
        EXCEPTION E_REP_NO_ROW USING ("ROW", REPORT);
    EXECUTE PROCEDURE RP_FILLORGS(ROOT, COALESCE(INCLROOT, 1));
    FOR SELECT PERID, REPDATE1, REPDATE2 FROM PERIOD
        WHERE REPDATE1 >= :D1 AND REPDATE2 <= :D2 AND RP_PERIODKIND(REPDATE1, REPDATE2) = :KIND
        ORDER BY REPDATE1, PERID
        INTO :PERIOD, :PD1, :PD2
    DO
    BEGIN
        VAL = NULL;
        /* As RP_CONSOLIDATE: a row or a column not valid in the period has no sum. */
        EXECUTE PROCEDURE RP_COLMASKS(REPORT, PD1, PD2) RETURNING_VALUES :VM, :CM, :VMI, :CMI;
        IF (RD1 <= PD2 AND (RD2 IS NULL OR RD2 >= PD1) AND BIN_AND(VMI, BIN_SHL(1, COLNUM - 1)) <> 0) THEN
            SELECT DECODE(:COLNUM, 1, S1, 2, S2, 3, S3, 4, S4, 5, S5, 6, S6, 7, S7, 8, S8, 9, S9, 10, S10,
                11, S11, 12, S12, 13, S13, 14, S14, 15, S15, 16, S16, 17, S17, 18, S18, 19, S19, 20, S20,
                21, S21, 22, S22, 23, S23, 24, S24, 25, S25)
            FROM RP_ORGSUMS WHERE REPORT = :REPORT AND PERIOD = :PERIOD AND RID = :"ROW"
            INTO :VAL;
        LEFTOUT = RP_LEFTOUTCOUNT(PERIOD);
        SUSPEND;
    END
END^

SET TERM ; ^

COMMIT;

/* The procedure gets the privileges on what it reads (a new database; an upgrade grants
   after every definition file). */
EXECUTE PROCEDURE RP_GRANTRIGHTS;

COMMIT;
