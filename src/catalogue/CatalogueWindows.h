#pragma once

// Registers the catalogue windows with the main window's registry (app/ChildWindows.h): the
// register window "FormRepList" and its search dialog "FormRepFind". Called once at start-up.

void RegisterCatalogueWindows();
