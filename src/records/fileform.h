#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

// How a record file departs from the form the program writes (Windows-1251, lines ended
// by CR LF), as found in its bytes. A file in another form is shown but never changed:
// a rewrite would lose or merge records, an append would mix two encodings.
namespace kvitor {

struct FileForm {
    enum class Encoding {
        Windows1251, // the program's own, and any file that is not clearly UTF-8
        Utf8,        // valid UTF-8 holding at least one multi-byte sequence
        Utf8WithBom  // starts with the UTF-8 byte-order mark EF BB BF
    };

    // A lone CR or LF: a file saved on Linux (LF) or an old Mac (CR), or a record
    // holding a line break. Such lines cannot be told apart from records.
    bool strayLineBreaks = false;
    Encoding encoding = Encoding::Windows1251;

    bool isUtf8() const { return encoding != Encoding::Windows1251; }
    // Whether the program may write the file: neither of the above.
    bool writable() const { return !strayLineBreaks && !isUtf8(); }
    friend bool operator==(const FileForm&, const FileForm&) = default;
};

// Finds the form of a file from its bytes, given piece by piece in file order.
//
// UTF-8 is recognised by its byte-order mark, or by the whole file being valid UTF-8
// (RFC 3629: no overlong forms, no surrogates, nothing past U+10FFFF) with at least one
// multi-byte sequence. Windows-1251 text does not pass that: every Russian letter but Ё
// and ё is a byte from 0xC0 up, which in UTF-8 starts a sequence and must be followed by
// bytes 0x80-0xBF, and those are punctuation and rare letters in Windows-1251 (Ђ, №, «,
// Ё, ё, ...), never another Russian letter. So one Russian word of two letters (of three
// when the second is Ё or ё and the third is not) anywhere in the file keeps it
// Windows-1251; a file in pure ASCII is Windows-1251 too (the two agree on it). A file
// that is UTF-8 only in part (Windows-1251 lines added to it) counts as Windows-1251 and
// keeps all its bytes.
class FileFormScanner {
public:
    void feed(QByteArrayView bytes);
    // The same for bytes known to hold no lone CR or LF and to end at a line end (what is
    // left of a file in the program's form when whole lines are taken out): only their
    // encoding is looked at, which for a Windows-1251 file ends at its first Russian word.
    void feedWholeLines(QByteArrayView bytes);
    // The form of everything fed so far; more may be fed after.
    FileForm finish() const;

private:
    void scan(QByteArrayView bytes, bool lineBreaks);
    void scanLineBreaks(const char* data, qsizetype size);
    void scanUtf8(const char* data, qsizetype size);

    qsizetype m_seen = 0;
    unsigned char m_first[3] = {};
    bool m_previousCr = false;
    bool m_strayLineBreaks = false;
    // UTF-8 validation: continuation bytes still expected and the range of the next one.
    int m_pending = 0;
    unsigned char m_low = 0x80;
    unsigned char m_high = 0xBF;
    bool m_validUtf8 = true;
    bool m_multiByte = false;
};

// The form of bytes held in memory.
FileForm fileFormOf(QByteArrayView bytes);

// What is wrong with a file of this form, naming the file, and how to save it in the
// program's form: one or two sentences for a message. Empty for a writable form.
QString foreignFormText(const FileForm& form, QStringView fileName);

} // namespace kvitor
