/*
  A fifth carry-over mode of a template column: '4' takes the figures of the last period of
  the same kind in the year before (the closing entry of the previous year), as the balance
  sheet's column "На 31 декабря" of the previous year reads. The other modes keep their
  values: '0' previous period, '1' first period of the same kind in the year, '2' the same
  period a year earlier, '3' no carry-over.
*/

ALTER TABLE "COLUMN" DROP CONSTRAINT CK_COLUMN_COPYMODE;
ALTER TABLE "COLUMN" ADD CONSTRAINT CK_COLUMN_COPYMODE CHECK (COPYMODE IN ('0', '1', '2', '3', '4'));

COMMIT;
