#pragma once

#include "KorvelMessages.h"

class QWidget;

// Shows a result in a message box whose icon follows its kind: a question gets Yes and No and
// gives true on Yes; the other kinds get OK and give true. "\r\n" in the text becomes a line break.
bool ShowResultBox(const TResult& result, QWidget* parent = nullptr);

// Makes ShowMessage, AskYesNo and ShowResult show real message boxes over the active window. The
// desktop program installs these once at start.
void InstallMessageBoxHandlers();
