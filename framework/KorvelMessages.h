#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// What a message is about.
enum class MessageKind { Information, Warning, Error, Question };
// The icon of the box that shows a message.
enum class MessageIcon { Information, Warning, Error, Question };

// What a library operation reports. Library code (everything outside the windows and ohmix-cli)
// returns one of these instead of showing a message or asking a question; the window presents it
// (ShowResult, or ShowResultBox over a window of its own) and ohmix-cli prints it.
//   Information  done; text, when not empty, says what was done
//   Warning      done in part, or not done while the program goes on; text says what and where
//   Error        not done; text says why
//   Question     the operation needs an answer before it goes on: text is the question; the caller
//                asks it and calls the operation's next step with the answer
// A result without text tells nothing: presenting it shows nothing, while its kind still says
// whether the operation was done.
struct TResult {
    MessageKind kind = MessageKind::Information;
    QString text; // may contain "\r\n" line breaks; empty when there is nothing to tell
    QString caption;
    // The icon of its box when that is not the kind's own: the program tells some refusals and
    // asks some questions with the information icon, and asks some with a warning or error icon.
    std::optional<MessageIcon> shownIcon;

    static TResult Done(const QString& text = QString(), const QString& caption = QString()) {
        return {MessageKind::Information, text, caption, std::nullopt};
    }
    static TResult Warning(const QString& text, const QString& caption) {
        return {MessageKind::Warning, text, caption, std::nullopt};
    }
    static TResult Error(const QString& text, const QString& caption) {
        return {MessageKind::Error, text, caption, std::nullopt};
    }
    // Not done, told with the information icon: the way the program refuses a file, a field or a
    // value it was given.
    static TResult Refused(const QString& text, const QString& caption) {
        return {MessageKind::Error, text, caption, MessageIcon::Information};
    }
    static TResult Question(const QString& text, const QString& caption) {
        return {MessageKind::Question, text, caption, std::nullopt};
    }

    // The same result shown with another icon.
    TResult withIcon(MessageIcon icon) const {
        TResult r = *this;
        r.shownIcon = icon;
        return r;
    }
    MessageIcon icon() const;

    bool ok() const { return kind == MessageKind::Information; }
    bool failed() const { return kind == MessageKind::Warning || kind == MessageKind::Error; }
    bool asks() const { return kind == MessageKind::Question; }
    bool tells() const { return !text.isEmpty(); }
};

// What an operation with more than one thing to tell returns, in the order they are to be told.
using TResults = std::vector<TResult>;

// --- presenting results: for windows only ------------------------------------------------------
// The desktop program installs handlers that show real message boxes (InstallMessageBoxHandlers);
// tests install their own that record what would be shown. Without handlers a message is printed
// to stderr and a question is answered No.

// One message box as the handlers get it: the text, the caption and the icon to show.
struct KorvelMessage {
    QString text; // may contain "\r\n" line breaks
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

using MessageHandler = std::function<void(const KorvelMessage&)>;
using QuestionHandler = std::function<bool(const KorvelMessage&)>;

// Presents a result through the installed handlers: a question is asked (true on Yes), anything
// else is shown (true). A result without text shows nothing and gives true.
bool ShowResult(const TResult& result);
// Presents each result in turn (the questions among them are asked, their answers dropped).
void ShowResults(const TResults& results);

// Install handlers; returns the previous one so that a test can restore it.
MessageHandler SetMessageHandler(MessageHandler handler);
QuestionHandler SetQuestionHandler(QuestionHandler handler);
