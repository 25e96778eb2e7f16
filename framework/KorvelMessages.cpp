#include "framework/KorvelMessages.h"

#include <cstdio>

namespace {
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
} // namespace

MessageIcon TResult::icon() const {
    if (shownIcon)
        return *shownIcon;
    switch (kind) {
    case MessageKind::Information:
        return MessageIcon::Information;
    case MessageKind::Warning:
        return MessageIcon::Warning;
    case MessageKind::Error:
        return MessageIcon::Error;
    case MessageKind::Question:
        return MessageIcon::Question;
    }
    return MessageIcon::Information;
}

bool ShowResult(const TResult& result) {
    if (!result.tells())
        return true;
    const KorvelMessage m{result.text, result.caption, result.icon()};
    if (result.asks())
        return questionHandler() ? questionHandler()(m) : false;
    if (messageHandler())
        messageHandler()(m);
    return true;
}

void ShowResults(const TResults& results) {
    for (const TResult& r : results)
        ShowResult(r);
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
