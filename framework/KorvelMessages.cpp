#include "KorvelMessages.h"

#include <cstdio>

namespace {
KorvelMessage g_last;

void printToStderr(const KorvelMessage& m) {
    QString text = m.text;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    std::fprintf(stderr, "%s: %s\n", qPrintable(m.caption), qPrintable(text));
}

MessageHandler& messageHandler() {
    static MessageHandler h = printToStderr;
    return h;
}
QuestionHandler& questionHandler() {
    static QuestionHandler h = [](const KorvelMessage& m) {
        printToStderr(m);
        return false;
    };
    return h;
}
}  // namespace

void ShowMessage(const QString& text, const QString& caption, MessageIcon icon) {
    g_last = KorvelMessage{text, caption, icon};
    if (messageHandler())
        messageHandler()(g_last);
}

bool AskYesNo(const QString& text, const QString& caption, MessageIcon icon) {
    const KorvelMessage m{text, caption, icon};
    return questionHandler() ? questionHandler()(m) : false;
}

bool ShowResult(const TResult& result) {
    if (result.text.isEmpty())
        return true;
    if (result.asks())
        return AskYesNo(result.text, result.caption, result.kind);
    ShowMessage(result.text, result.caption, result.kind);
    return true;
}

MessageHandler SetMessageHandler(MessageHandler handler) {
    MessageHandler previous = messageHandler();
    messageHandler() = std::move(handler);
    return previous;
}

QuestionHandler SetQuestionHandler(QuestionHandler handler) {
    QuestionHandler previous = questionHandler();
    questionHandler() = std::move(handler);
    return previous;
}

KorvelMessage LastMessage() { return g_last; }
