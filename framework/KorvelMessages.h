#pragma once

#include <QString>

#include <functional>

// Message boxes and questions of the logic layer. Logic code calls ShowMessage/AskYesNo; the
// desktop program installs handlers that show real message boxes, the command-line program and
// the tests keep the defaults (print to stderr / answer No) or install their own.
enum class MessageIcon { Information, Warning, Error, Question };

struct KorvelMessage {
    QString text;     // may contain "\r\n" line breaks
    QString caption;
    MessageIcon icon = MessageIcon::Information;
};

using MessageHandler = std::function<void(const KorvelMessage&)>;
using QuestionHandler = std::function<bool(const KorvelMessage&)>;

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Information);
bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon = MessageIcon::Question);

// Install handlers; returns the previous one so that a test can restore it.
MessageHandler SetMessageHandler(MessageHandler handler);
QuestionHandler SetQuestionHandler(QuestionHandler handler);

// The last message shown through ShowMessage (for the command-line program's exit text and tests).
KorvelMessage LastMessage();
