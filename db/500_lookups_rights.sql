/*
  Lookups and the checks of users' rights. The procedures of 510_procedures.sql call the
  checks at their start; the tables they read (R_USERS, R_RIGHTS) are in 001_schema.sql.

  Like every file numbered 500 to 899, this file holds definitions only (procedures,
  functions, triggers, views, privileges), written so that it can be applied again to an
  existing database.
*/

SET TERM ^ ;

/* ---------------------------------------------------------------- selectable lookups */

/* Organisations (and, in the suite, persons and departments) for choice lists: OBJID and
   the name shown, "NAME (FORM)". Only organisations live in this database, so IsMan and
   IsDepart add nothing. A given GROUP keeps the members of that category and of the
   categories below it. */
CREATE OR ALTER PROCEDURE LISTOBJECTS (
    ISCOMPANY VARCHAR(1),
    ISMAN     VARCHAR(1),
    ISDEPART  VARCHAR(1),
    "GROUP"   INTEGER)
RETURNS (
    OBJID     INTEGER,
    NAME      VARCHAR(164))
AS
BEGIN
    IF (ISCOMPANY IS DISTINCT FROM '1') THEN
        EXIT;
    FOR WITH RECURSIVE CATS (CATID) AS (
            SELECT CATID FROM CATEGORY WHERE CATID = :"GROUP"
            UNION ALL
            SELECT C.CATID FROM CATEGORY C JOIN CATS P ON C.HIGHER = P.CATID)
        SELECT C.COMPID,
               CASE WHEN C.FORM IS NULL THEN C.NAME ELSE C.NAME || ' (' || C.FORM || ')' END
        FROM COMPANY C
        WHERE :"GROUP" IS NULL
           OR EXISTS (SELECT 1 FROM OBJCAT O JOIN CATS K ON K.CATID = O.CATEGORY
                      WHERE O.OBJECT = C.COMPID)
        INTO :OBJID, :NAME
    DO
        SUSPEND;
END^

/* Accounts of an object open on CURDATE (every account when CURDATE is null), the main
   account first: BANKACC and "number в bank, БИК bik". */
CREATE OR ALTER PROCEDURE LISTBANKACCS (
    "OBJECT"  INTEGER,
    CURDATE   DATE)
RETURNS (
    BANKACC   INTEGER,
    FULLNAME  VARCHAR(200))
AS
BEGIN
    FOR SELECT A.BANKACCID,
               A.BANKACCOUNT
                 || COALESCE(' в ' || TRIM(COALESCE(B.FORM || ' ', '')
                      || TRIM(B.BEGINQUOTE) || B.NAME || TRIM(B.ENDQUOTE)), '')
                 || COALESCE(', БИК ' || B.BIK, '')
        FROM BANKACCOUNT A LEFT JOIN BANK B ON B.COMPID = A.BANK
        WHERE A.OBJECT = :"OBJECT"
          AND (:CURDATE IS NULL
               OR (A.OPENDATE <= :CURDATE AND (A.CLOSEDATE IS NULL OR A.CLOSEDATE >= :CURDATE)))
        ORDER BY A.MAIN DESC, A.BANKACCOUNT
        INTO :BANKACC, :FULLNAME
    DO
        SUSPEND;
END^

/* ---------------------------------------------------------------- rights */

/* 1 when the rights bind this attachment: a user who is not an administrator, attached
   through a server, while some user is listed in R_USERS. The embedded engine checks no
   password, so a user name there proves nothing and binds nothing. */
/* 1 when the current user administers this database: SYSDBA, the database's owner, or
   attached with the role RDB$ADMIN. Administrators are never bound by the rights and may
   give them. */
CREATE OR ALTER FUNCTION RP_ISADMIN RETURNS SMALLINT
AS
BEGIN
    IF (CURRENT_USER = 'SYSDBA' OR CURRENT_ROLE = 'RDB$ADMIN') THEN
        RETURN 1;
    IF (EXISTS (SELECT 1 FROM RDB$RELATIONS
                WHERE RDB$RELATION_NAME = 'RDB$DATABASE' AND RDB$OWNER_NAME = CURRENT_USER)) THEN
        RETURN 1;
    RETURN 0;
END^

CREATE OR ALTER FUNCTION RP_RIGHTSAPPLY RETURNS SMALLINT
AS
BEGIN
    IF (RDB$GET_CONTEXT('SYSTEM', 'NETWORK_PROTOCOL') IS NULL) THEN
        RETURN 0;
    IF (RP_ISADMIN() = 1) THEN
        RETURN 0;
    IF (NOT EXISTS (SELECT 1 FROM R_USERS)) THEN
        RETURN 0;
    RETURN 1;
END^

/* The current user's right on organisation BRANCH: 0 none, 1 read, 2 enter, 3 approve;
   the highest of the rights given on BRANCH itself and on the organisations above it
   with their subtree. */
CREATE OR ALTER FUNCTION RP_RIGHTLEVEL (BRANCH INTEGER) RETURNS SMALLINT
AS
DECLARE LVL SMALLINT;
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        RETURN 3;
    WITH RECURSIVE UP (ID, DEPTH) AS (
        SELECT COMPID, 0 FROM COMPANY WHERE COMPID = :BRANCH
        UNION ALL
        SELECT C.HIGHER, UP.DEPTH + 1 FROM COMPANY C JOIN UP ON C.COMPID = UP.ID
        WHERE C.HIGHER IS NOT NULL AND UP.DEPTH < 64)
    SELECT MAX(R.RIGHTLEVEL) FROM UP
    JOIN R_RIGHTS R ON R.BRANCH = UP.ID AND R.USERNAME = CURRENT_USER
    WHERE UP.DEPTH = 0 OR R.SUBTREE = '1'
    INTO :LVL;
    RETURN COALESCE(LVL, 0);
END^

/* 1 when the current user may set up templates and conditions. */
CREATE OR ALTER FUNCTION RP_MAYSETUP RETURNS SMALLINT
AS
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        RETURN 1;
    IF (EXISTS (SELECT 1 FROM R_USERS WHERE USERNAME = CURRENT_USER AND SETUP = '1')) THEN
        RETURN 1;
    RETURN 0;
END^

/* 1 when the current user may keep the dictionaries (organisations, addresses, banks and
   accounts, periods and the working period, units, the owner, categories). */
CREATE OR ALTER FUNCTION RP_MAYDICT RETURNS SMALLINT
AS
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        RETURN 1;
    IF (EXISTS (SELECT 1 FROM R_USERS WHERE USERNAME = CURRENT_USER AND DICT = '1')) THEN
        RETURN 1;
    RETURN 0;
END^

/* Raises E_REP_PERIOD_CLOSED when period PERIOD is closed. */
CREATE OR ALTER PROCEDURE RP_CHECKOPENPERIOD (PERIOD INTEGER)
AS
DECLARE NAME VARCHAR(80) CHARACTER SET UTF8;
BEGIN
    IF (EXISTS (SELECT 1 FROM CLOSEDPERIOD WHERE PERIOD = :PERIOD)) THEN
    BEGIN
        SELECT NAME FROM PERIOD WHERE PERID = :PERIOD INTO :NAME;
        EXCEPTION E_REP_PERIOD_CLOSED USING (COALESCE(NAME, PERIOD));
    END
END^

/* The same for the period of register entry DATAID. */
CREATE OR ALTER PROCEDURE RP_CHECKOPENENTRY (DATAID INTEGER)
AS
DECLARE P INTEGER;
BEGIN
    IF (NOT EXISTS (SELECT 1 FROM CLOSEDPERIOD)) THEN
        EXIT;
    SELECT PERIOD FROM REPORTLIST WHERE DATAID = :DATAID INTO :P;
    IF (P IS NOT NULL) THEN
        EXECUTE PROCEDURE RP_CHECKOPENPERIOD(P);
END^

/* 1 when the current user may close and reopen periods (SETPERIODCLOSED). */
CREATE OR ALTER FUNCTION RP_MAYCLOSE RETURNS SMALLINT
AS
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        RETURN 1;
    IF (EXISTS (SELECT 1 FROM R_USERS WHERE USERNAME = CURRENT_USER AND CLOSEPERIODS = '1')) THEN
        RETURN 1;
    RETURN 0;
END^

/* 1 when the current user may read the figures of register entry DATAID. */
CREATE OR ALTER FUNCTION RP_MAYREAD (DATAID INTEGER) RETURNS SMALLINT
AS
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        RETURN 1;
    IF (RP_RIGHTLEVEL((SELECT BRANCH FROM REPORTLIST WHERE DATAID = :DATAID)) >= 1) THEN
        RETURN 1;
    RETURN 0;
END^

/* Raises E_REP_NO_RIGHT unless the current user has the right NEED (1 read, 2 enter,
   3 approve) on organisation BRANCH. */
CREATE OR ALTER PROCEDURE RP_CHECKRIGHT (BRANCH INTEGER, NEED SMALLINT)
AS
DECLARE NAME VARCHAR(164) CHARACTER SET UTF8;
BEGIN
    IF (RP_RIGHTLEVEL(BRANCH) >= NEED) THEN
        EXIT;
    SELECT TRIM(COALESCE(FORM || ' ', '') || TRIM(BEGINQUOTE) || COALESCE(NAME, '') || TRIM(ENDQUOTE))
    FROM COMPANY WHERE COMPID = :BRANCH INTO :NAME;
    EXCEPTION E_REP_NO_RIGHT USING (
        DECODE(NEED, 1, '"чтение"', 2, '"ввод"', '"утверждение"'), COALESCE(NAME, ''), BRANCH, CURRENT_USER);
END^

/* The right NEED on the organisation of register entry DATAID. An unknown entry is left to
   the caller's own check. */
CREATE OR ALTER PROCEDURE RP_CHECKENTRY (DATAID INTEGER, NEED SMALLINT)
AS
DECLARE B INTEGER;
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        EXIT;
    SELECT BRANCH FROM REPORTLIST WHERE DATAID = :DATAID INTO :B;
    IF (ROW_COUNT > 0) THEN
        EXECUTE PROCEDURE RP_CHECKRIGHT(B, NEED);
END^

/* The right to change the figures or the register entry DATAID: enter, or approve when the
   entry is checked without errors (state '1'). */
CREATE OR ALTER PROCEDURE RP_CHECKWRITE (DATAID INTEGER)
AS
DECLARE B INTEGER;
DECLARE ST VARCHAR(1);
BEGIN
    IF (RP_RIGHTSAPPLY() = 0) THEN
        EXIT;
    SELECT BRANCH, STATUS FROM REPORTLIST WHERE DATAID = :DATAID INTO :B, :ST;
    IF (ROW_COUNT > 0) THEN
        EXECUTE PROCEDURE RP_CHECKRIGHT(B, IIF(ST = '1', 3, 2));
END^

/* Raises E_REP_NO_SETUP unless the current user may set up templates and conditions. */
CREATE OR ALTER PROCEDURE RP_CHECKSETUP
AS
BEGIN
    IF (RP_MAYSETUP() = 0) THEN
        EXCEPTION E_REP_NO_SETUP USING (CURRENT_USER);
END^

/* Raises E_REP_NO_DICT unless the current user may keep the dictionaries. */
CREATE OR ALTER PROCEDURE RP_CHECKDICT
AS
BEGIN
    IF (RP_MAYDICT() = 0) THEN
        EXCEPTION E_REP_NO_DICT USING (CURRENT_USER);
END^

/* The rights of the current user as the program shows them: one row per organisation with
   the level (0 to 3), and in every row whether the rights bind the user at all (BOUND),
   whether the user may set up templates (SETUP), keep the dictionaries (DICT), give
   rights to others (ISADMIN) and close and reopen periods (CLOSEPERIODS). A database without organisations gives one row with COMPID
   null, so that the flags are still known. */
CREATE OR ALTER PROCEDURE RP_MYRIGHTS
RETURNS (COMPID INTEGER, RIGHTLEVEL SMALLINT, BOUND SMALLINT, SETUP SMALLINT, DICT SMALLINT, ISADMIN SMALLINT,
         CLOSEPERIODS SMALLINT)
AS
BEGIN
    BOUND = RP_RIGHTSAPPLY();
    SETUP = RP_MAYSETUP();
    DICT = RP_MAYDICT();
    ISADMIN = RP_ISADMIN();
    CLOSEPERIODS = RP_MAYCLOSE();
    FOR SELECT COMPID FROM COMPANY INTO :COMPID
    DO
    BEGIN
        RIGHTLEVEL = RP_RIGHTLEVEL(COMPID);
        SUSPEND;
    END
    IF (COMPID IS NULL) THEN
    BEGIN
        RIGHTLEVEL = 0;
        SUSPEND;
    END
END^

SET TERM ; ^

COMMIT;
