#pragma once

// Help requests of the component library's dialogs (their Help buttons and F1). The library
// has no help system of its own: the program installs the handler that opens its help pages.
// A window names its help file and context in the properties "HelpFile" and "HelpContext"; a
// control may carry a "HelpContext" of its own. User-interface thread only.

#include <functional>

class QAbstractButton;
class QWidget;

namespace HelpRequest {

using THandler = std::function<void(QWidget *window)>;

// The program's handler; an empty one makes requests do nothing.
void SetHandler(THandler handler);
bool HasHandler();

// Hands the window's help request to the handler.
void Show(QWidget *window);

// Makes the button, and F1 anywhere in the window, request the window's help.
void Connect(QAbstractButton *button, QWidget *window);

} // namespace HelpRequest
