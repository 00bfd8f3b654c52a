/*
  The texts of the conditions' formulas in the evaluation plan (RP_PLANTEXT, one row per
  condition, "[010] = [020] + [030]"), which the check of conditions lists beside every failed
  cell. The triggers of 580_eval_plan.sql make a condition's text anew when the condition, its
  elements, the rows and columns it names, their templates' row-number widths and codes or the
  relation's name change; every creation and upgrade makes all texts anew.
*/

CREATE TABLE RP_PLANTEXT (
    RCONDID     INTEGER NOT NULL,
    FORMULA     VARCHAR(4000) CHARACTER SET UTF8,
    CONSTRAINT PK_RP_PLANTEXT PRIMARY KEY (RCONDID)
);

COMMIT;
