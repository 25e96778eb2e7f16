#pragma once

// Shows the logic layer's messages and questions (ShowMessage / AskYesNo) in real message boxes:
// "\r\n" in a text becomes a line break. The desktop program installs these once at start.
void InstallMessageBoxHandlers();
