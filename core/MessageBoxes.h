#pragma once

#include "framework/KorvelMessages.h"

class QObject;
class QWidget;
class TKorvelODBConnect;

// Shows a result in a message box with its icon (the kind's own unless the result names another):
// a question gets Yes and No and gives true on Yes; the other kinds get OK and give true. "\r\n"
// in the text becomes a line break.
bool ShowResultBox(const TResult& result, QWidget* parent = nullptr);

// Makes ShowResult show real message boxes over the active window. The desktop program installs
// these once at start.
void InstallMessageBoxHandlers();

// Shows what a window's connection component reports (a connection that failed, a connection
// string that lacks a value) while the window lives.
void ShowConnectionReports(TKorvelODBConnect& db, QObject* window);
