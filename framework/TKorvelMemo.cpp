#include "framework/TKorvelMemo.h"

TKorvelMemo::TKorvelMemo(QWidget* parent) : TKorvelControl<QPlainTextEdit>(parent) {
    setTabChangesFocus(false);
}
