#pragma once

#include <QString>

// Opens a web page or a file in the user's default browser (or the program the desktop associates
// with the file). A path in double quotes, as a command line would need it, is taken without them;
// an empty text opens nothing.
void OpenInBrowser(const QString& pageOrFile);
