#pragma once

#include <QString>

#include <functional>

// What a message is about; a window shows it with the matching icon.
enum class MessageKind { Information, Warning, Error, Question };
// The older name of MessageKind, kept while the remaining callers move over.
using MessageIcon = MessageKind;

// What a library operation reports. Library code (everything outside the windows and ohmix-cli)
// returns one of these instead of showing a message or asking a question; the window presents it
// (ShowResult, or a message box of its own chosen by the kind) and ohmix-cli prints it.
//   Information  done; text, when not empty, says what was done
//   Warning      done in part, or not done while the program goes on; text says what and where
//   Error        not done; text says why
//   Question     the operation needs an answer before it goes on: text is the question; the caller
//                asks it and calls the operation's next step with the answer
struct TResult {
    MessageKind kind = MessageKind::Information;
    QString text;  // may contain "\r\n" line breaks; empty when there is nothing to tell
    QString caption;

    static TResult Done(const QString& text = QString(), const QString& caption = QString()) {
        return {MessageKind::Information, text, caption};
    }
    static TResult Warning(const QString& text, const QString& caption) { return {MessageKind::Warning, text, caption}; }
    static TResult Error(const QString& text, const QString& caption) { return {MessageKind::Error, text, caption}; }
    static TResult Question(const QString& text, const QString& caption) {
        return {MessageKind::Question, text, caption};
    }

    bool ok() const { return kind == MessageKind::Information; }
    bool failed() const { return kind == MessageKind::Warning || kind == MessageKind::Error; }
    bool asks() const { return kind == MessageKind::Question; }
};

// Message boxes and questions as the handlers show them. ShowMessage/AskYesNo are the older way
// for library code to report; new code returns a TResult. The desktop program installs handlers
// that show real message boxes, the command-line program and the tests keep the defaults (print to
// stderr / answer No) or install their own.
struct KorvelMessage {
    QString text;     // may contain "\r\n" line breaks
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

using MessageHandler = std::function<void(const KorvelMessage&)>;
using QuestionHandler = std::function<bool(const KorvelMessage&)>;

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Information);
bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Question);

// Presents a result through the installed handlers: a question is asked (true on Yes), anything
// else is shown (true). A result without text shows nothing and gives true.
bool ShowResult(const TResult& result);

// Install handlers; returns the previous one so that a test can restore it.
MessageHandler SetMessageHandler(MessageHandler handler);
QuestionHandler SetQuestionHandler(QuestionHandler handler);

// The last message shown through ShowMessage (for the command-line program's exit text and tests).
KorvelMessage LastMessage();
