#pragma once

// Attributes both programs and their tests set before the application object exists, so that
// all of them lay windows out alike.
void SetDpiAttributes();
