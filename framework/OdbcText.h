#pragma once

// Conversion between QString and the driver manager's 16-bit wide characters.
#include <QString>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit wide characters");

inline std::vector<SQLWCHAR> ToWide(const QString& s) {
    std::vector<SQLWCHAR> w(size_t(s.size()) + 1, 0);
    for (qsizetype i = 0; i < s.size(); ++i)
        w[size_t(i)] = SQLWCHAR(s.at(i).unicode());
    return w;
}

inline QString FromWide(const SQLWCHAR* w, qsizetype length = -1) {
    if (!w)
        return QString();
    if (length < 0) {
        length = 0;
        while (w[length])
            ++length;
    }
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(w), length);
}

inline bool OdbcOk(SQLRETURN rc) {
    return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO;
}

// Connection texts and statements go to the driver as UTF-8 through the narrow calls. The SQLite
// ODBC driver has no wide entry points, and the driver manager converts a wide text for it into a
// buffer of one byte per UTF-16 unit: a text whose UTF-8 form is longer than that ("ü_ß", "日本",
// "€", an emoji) is copied low byte by low byte instead, so "x😀/app/..." reached the driver as
// "x=" and opened a stray file. The narrow calls hand the bytes over unchanged, and UTF-8 is what
// SQLite takes for file names and statements. (A driver with wide entry points gets the text
// converted back by the driver manager, which has room for it in that direction.)
inline SQLRETURN OdbcDriverConnect(SQLHDBC dbc, const QString& text, SQLUSMALLINT completion) {
    QByteArray in = text.toUtf8();
    SQLCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    return SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQL_NTS, completed,
                            sizeof(completed), &completedLength, completion);
}

inline SQLRETURN OdbcExecDirect(SQLHSTMT stmt, const QString& sql) {
    QByteArray text = sql.toUtf8();
    return SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
}

inline SQLRETURN OdbcPrepare(SQLHSTMT stmt, const QString& sql) {
    QByteArray text = sql.toUtf8();
    return SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
}

// The whole text of a column of the fetched row, read piece by piece. isNull (when given) tells
// a NULL value from an empty text.
inline QString ReadWholeText(SQLHSTMT stmt, SQLUSMALLINT column, bool* isNull = nullptr) {
    QString text;
    SQLWCHAR buffer[1024];
    if (isNull)
        *isNull = false;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        if (!OdbcOk(rc))
            break;
        if (indicator == SQL_NULL_DATA) {
            if (isNull)
                *isNull = true;
            break;
        }
        text += FromWide(buffer);
        if (rc == SQL_SUCCESS)
            break;
    }
    return text;
}
