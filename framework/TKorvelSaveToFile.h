#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// Collects lines of text and writes them to a file in one step, optionally under a numbered name
// that leaves earlier files alone.
class TKorvelSaveToFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Ext READ Ext WRITE setExt)
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QString FilePath READ FilePath WRITE setFilePath)
    Q_PROPERTY(bool WantUnique READ WantUnique WRITE setWantUnique)
public:
    explicit TKorvelSaveToFile(QObject* owner = nullptr);

    QString Ext() const { return m_ext; }
    void setExt(const QString& ext) { m_ext = ext; }
    QString FileName() const { return m_fileName; }
    void setFileName(const QString& name) { m_fileName = name; }
    QString FilePath() const { return m_filePath; } // a folder ending with "/"
    void setFilePath(const QString& path) { m_filePath = path; }
    bool WantUnique() const { return m_wantUnique; }
    void setWantUnique(bool on) { m_wantUnique = on; }

    void Append(const QString& line) { m_lines << line; }
    void Clear() { m_lines.clear(); }
    const QStringList& Lines() const { return m_lines; }

    // Writes every line, each ended by CR LF, replacing a file of that name. The file appears whole
    // or not at all; false (with ErrorString) when it cannot be written, and the lines stay.
    bool Write();
    QString WrittenFile() const { return m_written; }
    QString ErrorString() const { return m_error; }
    // Replaces the lines with those of folder + name + extension when that file exists.
    void getFile(const QString& folder, const QString& name, const QString& extension);
    // The application folder, with a trailing "/".
    static QString thePath();

private:
    QString m_ext = QStringLiteral("txt");
    QString m_fileName;
    QString m_filePath;
    bool m_wantUnique = false;
    QStringList m_lines;
    QString m_written;
    QString m_error;
};
