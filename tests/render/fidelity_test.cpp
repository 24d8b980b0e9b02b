// The built-in renderer against LibreOffice: both templates, filled as a print fills them,
// are turned into PDF by each, then compared word by word (pdftotext's word boxes) and
// pixel by pixel (pdftoppm at 150 dpi). With KVITOR_FIDELITY_KEEP naming a folder, the
// PDFs and pages of both and a side-by-side picture of each pair are left there.
#include "filledcopies.h"
#include "printing/render/pdfexport.h"
#include "printing/render/rendereddocument.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// About 4.25 points, or nine pixels at the resolution below. It is the limit for the worst edge of
// a word's box, so a word of the wrong width fails even when its left edge is right.
constexpr double toleranceMm = 1.5;
constexpr double pointsPerMm = 72.0 / 25.4;
constexpr int dpi = 150;

// One word of a page as pdftotext reports it: the text with its entities decoded, and the box in
// points with y growing downwards.
struct Word {
    QString text;
    QRectF box;
};

// What is compared of one page: the words for the position check and the raster picture for the
// ink check.
struct PdfPage {
    std::vector<Word> words;
    QImage image;
};

// Runs a program to its end and returns an empty string on success, otherwise a sentence with its
// error output, so a caller can compare the result with QString() and see the reason in the test's
// message. A program that cannot be started, runs out of time, crashes or exits with a code other
// than 0 counts as failed.
QString run(const QString& program, const QStringList& arguments, int timeoutMs = 120000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        // Matters after a timeout, when the program still runs: it has to be gone before the
        // QProcess is destroyed, and the second wait collects what it wrote until then.
        process.kill();
        process.waitForFinished();
        return u"%1 failed: %2"_s.arg(program,
                                      QString::fromLocal8Bit(process.readAllStandardError()));
    }
    return {};
}

// The words of each page of a PDF, with their boxes in points, and the pages as pictures.
std::vector<PdfPage> readPdf(const QString& pdf) {
    std::vector<PdfPage> pages;
    const QString html = pdf + u".html"_s;
    // EXPECT rather than ASSERT here and below: a fatal assertion returns without a value, which a
    // function with a result does not allow. After a failure the function goes on and returns what
    // it could read.
    EXPECT_EQ(run(u"pdftotext"_s, {u"-bbox"_s, pdf, html}), QString());
    QFile file(html);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression pageStart(u"<page "_s);
    static const QRegularExpression wordPattern(
        uR"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"_s);
    // The part before the first page tag is the head of the HTML and is dropped by mid(1): a PDF
    // of two pages splits into three parts. Words are then searched within one page's part, so
    // they cannot end up on a neighbour.
    for (const QString& pageText : text.split(pageStart).mid(1)) {
        PdfPage page;
        for (const QRegularExpressionMatch& match : wordPattern.globalMatch(pageText)) {
            const QPointF topLeft(match.captured(1).toDouble(), match.captured(2).toDouble());
            const QPointF bottomRight(match.captured(3).toDouble(), match.captured(4).toDouble());
            QString word = match.captured(5);
            word.replace(u"&amp;"_s, u"&"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
            word.replace(u"&quot;"_s, u"\""_s);
            page.words.push_back({word, QRectF(topLeft, bottomRight)});
        }
        pages.push_back(std::move(page));
    }
    const QString stem = pdf + u"-page"_s;
    EXPECT_EQ(run(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-png"_s, pdf, stem}), QString());
    // pdftoppm pads page numbers to the width of the last one: page 3 is "-3.png" in a PDF of up
    // to nine pages and "-03.png" in one of ten to ninety-nine. Both names are tried. A picture
    // that cannot be loaded is null and fails the expectation.
    for (size_t i = 0; i < pages.size(); ++i) {
        const QString one = u"%1-%2.png"_s.arg(stem).arg(i + 1);
        const QString padded = u"%1-%2.png"_s.arg(stem).arg(i + 1, 2, 10, QChar(u'0'));
        pages[i].image = QImage(QFile::exists(one) ? one : padded);
        EXPECT_FALSE(pages[i].image.isNull())
            << "no picture of page " << i + 1 << " of " << pdf.toStdString();
    }
    return pages;
}

// The farthest any edge of one box lies from the same edge of the other, in millimetres.
double distanceMm(const QRectF& a, const QRectF& b) {
    // The worst edge counts, not the average: a left edge off by 2 points and a right edge off by
    // 4.5 give 4.5 / 2.83 = 1.59 mm, which is beyond the tolerance.
    const double points =
        std::max({std::abs(a.left() - b.left()), std::abs(a.right() - b.right()),
                  std::abs(a.top() - b.top()), std::abs(a.bottom() - b.bottom())});
    return points / pointsPerMm;
}

// Every occurrence in `from` of a word the print wrote has one in `to` of the same text
// within the tolerance; says which do not.
QStringList misplaced(const std::vector<Word>& from, const std::vector<Word>& to,
                      const QSet<QString>& written, const char* direction) {
    QStringList out;
    // Each word of `to` can be matched once. Without this, a value printed twice on one side and
    // once on the other could pass, both occurrences matching the same word.
    std::vector<bool> used(to.size(), false);
    for (const Word& word : from) {
        // Text of the template itself is not checked for position here; it takes part in the pixel
        // comparison.
        if (!written.contains(word.text))
            continue;
        // Larger than any distance on a page. It stays when no unused word has the same text,
        // which exceeds the tolerance and is reported as missing below.
        double best = 1e9;
        size_t bestIndex = to.size();
        for (size_t i = 0; i < to.size(); ++i) {
            if (used[i] || to[i].text != word.text)
                continue;
            const double distance = distanceMm(word.box, to[i].box);
            if (distance < best) {
                best = distance;
                bestIndex = i;
            }
        }
        // The nearest word is taken even when it lies too far away, so it is not offered again to
        // a later occurrence of the same text.
        if (bestIndex < to.size())
            used[bestIndex] = true;
        if (best > toleranceMm)
            out += u"%1 «%2» at (%3, %4) pt: %5"_s.arg(QString::fromLatin1(direction), word.text)
                       .arg(word.box.left(), 0, 'f', 1)
                       .arg(word.box.top(), 0, 'f', 1)
                       .arg(best > 1e8 ? u"missing"_s : u"%1 mm away"_s.arg(best, 0, 'f', 2));
    }
    return out;
}

// Turns a picture into a row-by-row map of its dark pixels, with pixel (x, y) at y * width + x.
// The caller gives the size so that two pictures yield maps of one shape; where the picture is
// smaller, the rest stays light.
std::vector<bool> darkMask(const QImage& image, int width, int height) {
    std::vector<bool> mask(static_cast<size_t>(width) * height, false);
    // One byte per pixel, so that a scan line can be indexed by x directly, whatever format the
    // PNG was loaded in.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < height && y < gray.height(); ++y) {
        const uchar* line = gray.constScanLine(y);
        for (int x = 0; x < width && x < gray.width(); ++x)
            mask[static_cast<size_t>(y) * width + x] = line[x] < 128;
    }
    return mask;
}

// The share of the dark pixels of `a` that have a dark pixel of `b` at most `reach`
// pixels away in both directions.
double coveredShare(const std::vector<bool>& a, const std::vector<bool>& b, int width, int height,
                    int reach = 2) {
    // The square neighbourhood is searched in two passes: this map first says whether `b` is dark
    // within `reach` along the row, and the loop below then looks up and down in it. With a reach
    // of 2 that takes at most 5 + 5 looks per pixel instead of 25. Two pixels at 150 dpi are about
    // 0.34 mm.
    std::vector<bool> across(b.size(), false);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            bool any = false;
            for (int dx = -reach; dx <= reach && !any; ++dx) {
                const int xx = x + dx;
                any = xx >= 0 && xx < width && b[static_cast<size_t>(y) * width + xx];
            }
            across[static_cast<size_t>(y) * width + x] = any;
        }
    }
    qint64 dark = 0, covered = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!a[static_cast<size_t>(y) * width + x])
                continue;
            ++dark;
            bool any = false;
            for (int dy = -reach; dy <= reach && !any; ++dy) {
                // Rows and columns outside the picture count as light, so the search never leaves
                // the map.
                const int yy = y + dy;
                any = yy >= 0 && yy < height && across[static_cast<size_t>(yy) * width + x];
            }
            covered += any ? 1 : 0;
        }
    }
    // A page without dark pixels is fully covered, which also avoids dividing by zero. Ink that
    // only the other page has shows up when the maps are compared the other way round.
    return dark == 0 ? 1.0 : static_cast<double>(covered) / static_cast<double>(dark);
}

// Joins the two pages with a gap of 20 pixels: 9 white, a grey line of 2, and 9 white. Pages of
// different heights are aligned at the top.
void keepSideBySide(const QImage& ours, const QImage& theirs, const QString& path) {
    QImage both(ours.width() + theirs.width() + 20, std::max(ours.height(), theirs.height()),
                QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the gap and the area below the shorter page are not
    // painted over.
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, ours);
    painter.fillRect(ours.width() + 9, 0, 2, both.height(), Qt::gray);
    painter.drawImage(ours.width() + 20, 0, theirs);
    // The painter has to let go of the picture before it is saved.
    painter.end();
    both.save(path);
}

// The parameter chooses the values: true for the longest ones, false for the example. Where one of
// the three outside programs is absent the test is skipped, not failed.
class Fidelity : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        for (const QString& program : {u"soffice"_s, u"pdftotext"_s, u"pdftoppm"_s}) {
            // A skip in SetUp also keeps the test's body from running.
            if (QStandardPaths::findExecutable(program).isEmpty())
                GTEST_SKIP() << program.toStdString() << " is not installed";
        }
    }
};

// Fills the three copies once, converts them with LibreOffice in one go, then renders each with
// the built-in renderer and compares page with page. A failed ASSERT ends the whole test, while a
// failed EXPECT lets the remaining pages and copies be compared too.
TEST_P(Fidelity, valuesLieWhereLibreOfficePutsThemAndThePagesMatch) {
    const bool longest = GetParam();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString stem = longest ? u"longest"_s : u"example"_s;
    const kvitor::Result<std::vector<kvitor::test::FilledCopy>> filled =
        kvitor::test::fillTemplates(longest ? kvitor::test::longestValues()
                                            : kvitor::test::exampleValues(),
                                    folder.path(), stem);
    ASSERT_TRUE(filled.ok()) << filled.error().toStdString();
    const std::vector<kvitor::test::FilledCopy>& copies = filled.value();
    ASSERT_EQ(copies.size(), 3u);

    // LibreOffice gets the copies under their formats' names, all in one run.
    QStringList officeInputs;
    // The names also fix those of the results: lo-word.docx becomes lo-word.pdf, which is looked
    // for below. The prefix keeps it apart from ours-word.pdf in the same folder.
    for (const auto& copy : copies) {
        const QString named = QDir(folder.path())
                                  .filePath(u"lo-%1.%2"_s.arg(
                                      copy.name, copy.name == u"word"_s ? u"docx"_s : u"xlsx"_s));
        ASSERT_TRUE(QFile::copy(copy.path, named));
        officeInputs += named;
    }
    // A profile of its own in the temporary folder, given as a URL as the option requires. With
    // the user's usual profile, a LibreOffice already open could take over the request or block
    // it.
    const QString profile =
        QUrl::fromLocalFile(QDir(folder.path()).filePath(u"profile"_s)).toString();
    ASSERT_EQ(run(u"soffice"_s,
                  QStringList{u"-env:UserInstallation="_s + profile, u"--headless"_s,
                              u"--convert-to"_s, u"pdf"_s, u"--outdir"_s, folder.path()} +
                      officeInputs,
                  180000),
              QString());

    const QString keepIn = qEnvironmentVariable("KVITOR_FIDELITY_KEEP");
    for (const auto& copy : copies) {
        // Names the copy and the set of values in each failure reported from this round of the
        // loop.
        SCOPED_TRACE(u"%1 (%2 values)"_s.arg(copy.name, stem).toStdString());
        kvitor::Result<kvitor::render::RenderedDocument> document =
            kvitor::render::RenderedDocument::load(copy.path);
        ASSERT_TRUE(document.ok()) << document.error().toStdString();
        const QString oursPdf = QDir(folder.path()).filePath(u"ours-"_s + copy.name + u".pdf"_s);
        ASSERT_TRUE(kvitor::render::writePdf(document.value(), oursPdf).ok());
        const std::vector<PdfPage> ours = readPdf(oursPdf);
        const QString theirsPdf = QDir(folder.path()).filePath(u"lo-"_s + copy.name + u".pdf"_s);
        const std::vector<PdfPage> theirs = readPdf(theirsPdf);
        if (!keepIn.isEmpty()) {
            QDir().mkpath(keepIn);
            for (const QString& pdf : {oursPdf, theirsPdf}) {
                // The set's name comes first, as in example-ours-word.pdf, so the two runs of the
                // test do not overwrite each other's files.
                const QString kept = QDir(keepIn).filePath(stem + u'-' + QFileInfo(pdf).fileName());
                // QFile::copy does not replace an existing file, so one left from an earlier run
                // has to go first.
                QFile::remove(kept);
                QFile::copy(pdf, kept);
            }
        }
        const QSet<QString> written(copy.words.begin(), copy.words.end());
        // LibreOffice's conversion of a workbook puts its hidden sheets on pages too: the
        // visible sheet's page is the one with the written words.
        size_t first = 0;
        if (copy.name != u"word"_s) {
            ASSERT_EQ(ours.size(), 1u);
            // Counts occurrences of written words, repeats included.
            const auto count = [&](const PdfPage& page) {
                return std::count_if(page.words.begin(), page.words.end(),
                                     [&](const Word& word) { return written.contains(word.text); });
            };
            for (size_t p = 1; p < theirs.size(); ++p) {
                // Strictly more, so on a tie the earlier page stays.
                if (count(theirs[p]) > count(theirs[first]))
                    first = p;
            }
        } else {
            ASSERT_EQ(theirs.size(), ours.size());
        }
        for (size_t p = 0; p < ours.size(); ++p) {
            // `first` is 0 for the word copy, whose page counts were found equal above. For a
            // workbook it is the chosen page, and p is then always 0.
            const PdfPage& other = theirs[first + p];
            // Both directions are needed: the first finds words LibreOffice shows and ours lacks
            // or moves, the second finds those ours has in addition.
            QStringList problems = misplaced(other.words, ours[p].words, written, "LibreOffice's");
            problems += misplaced(ours[p].words, other.words, written, "ours");
            EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

            // The common area of the two pictures, whose sizes can differ by a pixel through
            // rounding. Both maps must have the same width, as they share one index.
            const int width = std::min(ours[p].image.width(), other.image.width());
            const int height = std::min(ours[p].image.height(), other.image.height());
            const std::vector<bool> a = darkMask(ours[p].image, width, height);
            const std::vector<bool> b = darkMask(other.image, width, height);
            // Ink that ours has alone lowers the first share, ink that ours lacks lowers the
            // second. Of 100000 dark pixels at most 10000 may lie farther than the reach from ink
            // of the other page.
            const double oursCovered = coveredShare(a, b, width, height);
            const double theirsCovered = coveredShare(b, a, width, height);
            EXPECT_GE(oursCovered, 0.90) << "page " << p + 1;
            EXPECT_GE(theirsCovered, 0.90) << "page " << p + 1;
            // Printed on success too, so that a slow drift towards the limit can be seen before
            // the test fails.
            std::printf("%s %s page %zu: %.1f %% of ours near LibreOffice's, %.1f %% of "
                        "LibreOffice's near ours\n",
                        qPrintable(stem), qPrintable(copy.name), p + 1, 100 * oursCovered,
                        100 * theirsCovered);
            if (!keepIn.isEmpty()) {
                QDir().mkpath(keepIn);
                const QString base =
                    QDir(keepIn).filePath(u"%1-%2-%3"_s.arg(stem, copy.name).arg(p + 1));
                ours[p].image.save(base + u"-ours.png"_s);
                other.image.save(base + u"-libreoffice.png"_s);
                keepSideBySide(ours[p].image, other.image, base + u"-side.png"_s);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothTemplates, Fidelity, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& which) {
                             // Used as the last part of the test's name. GoogleTest takes only
                             // letters, digits and underscores there.
                             return which.param ? "longestValues" : "exampleValues";
                         });

} // namespace
