#pragma once

class TQRPrinter;

// Where a report's pages go when it is previewed. The engine calls the installed handler;
// the shared preview window installs itself as that handler.
class TQRPreviewInterface
{
public:
    virtual ~TQRPreviewInterface() = default;
    // Adds the pages to the preview without showing it.
    virtual void attach(TQRPrinter *printer) = 0;
    // Adds the pages and shows the preview non-modally.
    virtual void show(TQRPrinter *printer) = 0;
    // Adds the pages and shows the preview modally; returns when it closes.
    virtual void showModal(TQRPrinter *printer) = 0;
};
