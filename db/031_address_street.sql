/*
  Street names longer than 25 characters ("улица Героев Великой Отечественной войны"): the
  street of an address holds up to 60 characters. Existing addresses keep their text.
*/

ALTER TABLE ADDRESS ALTER COLUMN STREET TYPE VARCHAR(60);

COMMIT;
