// The converter against a bare QXmlStreamReader pass over the same text, and
// against a bare pass of expat, the parser it uses: the difference to the
// latter is what building the variant tree costs.

#include "XML2Json.h"

#include <QString>
#include <QXmlStreamReader>

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Eleven trigger names, each written with the value 1 into every mapping element of every card.
const char *const Triggers[] = {"Motion",
                                "ContMotNum",
                                "DigiInput",
                                "PIR",
                                "Tampering",
                                "PPTZTrigger",
                                "LineDetection",
                                "FieldDetection",
                                "Loitering",
                                "FaceDetection",
                                "SmokeAndFlameDetection"};

// Cameras are numbered id*16+c, so no two cards share a camera name, and GrpID cycles 0 to 3; card
// 2 holds C_32 to C_47.
QString timecard(int id)
{
    QString mapping;
    // Four mapping elements, each a half-hour interval starting at hour e; e=2 gives B="7200"
    // E="9000".
    for (int e = 0; e < 4; ++e) {
        QString days;
        for (int d = 1; d <= 7; ++d)
            days += QStringLiteral("<Ele B=\"%1.0\"/>").arg(d);
        QString triggers;
        for (const char *trigger : Triggers)
            triggers += QStringLiteral("<%1>1</%1>").arg(QLatin1String(trigger));
        mapping += QStringLiteral(
                       "<Ele><Frame><Name>Customize time frame</Name><DLMod>SingleDay</DLMod>"
                       "<RepeatMod>Weekly</RepeatMod><DayList>%1</DayList><Intervals>"
                       "<Ele B=\"%2\" E=\"%3\"/></Intervals><Holiday>false</Holiday><Range><Period>"
                       "<TmS>2016-03-29 00:00:00.000</TmS><TmE>2035-01-01 00:00:00.000</TmE>"
                       "</Period><End>false</End></Range><RepeatFreq>1</RepeatFreq></Frame>"
                       "<RecMode>Event</RecMode>%4</Ele>")
                       .arg(days)
                       .arg(e * 3600)
                       .arg(e * 3600 + 1800)
                       .arg(triggers);
    }
    QString cams;
    for (int c = 0; c < 16; ++c)
        cams += QStringLiteral("<Cam><Name>C_%1</Name><GrpID>%2</GrpID></Cam>")
                    .arg(id * 16 + c)
                    .arg(c % 4);
    // The multi-argument arg fills both %1 markers with the id in one pass, so no markers are
    // looked for inside the inserted mapping and camera text.
    return QStringLiteral(
               "<Tmcard><Revision>4</Revision><TmcardID>%1</TmcardID><Name>Card %1</Name>"
               "<Mapping>%2</Mapping><CamList>%3</CamList></Tmcard>")
        .arg(QString::number(id), mapping, cams);
}

// A "GetRecTmcardRes" answer of about 1 MB (UTF-8).
const QString &megabyteAnswer()
{
    // Built once, on the first call, and shared by the first three benchmarks, so building it is
    // never timed.
    static const QString answer = [] {
        QString xml = QStringLiteral("<GetRecTmcardRes>");
        // Cards are appended until the text reaches 1,000,000 UTF-16 units; the markup is ASCII,
        // so this equals UTF-8 bytes, and the last card overshoots by up to one card.
        for (int id = 1; xml.size() < 1000 * 1000; ++id)
            xml += timecard(id);
        return xml + QStringLiteral("</GetRecTmcardRes>");
    }();
    return answer;
}

void BM_BareReader(benchmark::State &state)
{
    const QString &xml = megabyteAnswer();
    for (auto _ : state) {
        // A fresh reader each iteration; the summed counts go to DoNotOptimize so the pass cannot
        // be dropped.
        QXmlStreamReader reader(xml);
        qsizetype seen = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            seen += reader.name().size() + reader.text().size() + reader.attributes().size();
        }
        benchmark::DoNotOptimize(seen);
    }
    // Bytes are counted in UTF-8 after the loop, the same measure for all three benchmarks.
    state.SetBytesProcessed(state.iterations() * xml.toUtf8().size());
}
BENCHMARK(BM_BareReader)->Unit(benchmark::kMillisecond);

void BM_BareExpat(benchmark::State &state)
{
    const QString &xml = megabyteAnswer();
    for (auto _ : state) {
        // The conversion to UTF-8 sits inside the timed loop here, so its cost is part of the
        // expat figure.
        const QByteArray utf8 = xml.toUtf8();
        XML_Parser parser = XML_ParserCreate("UTF-8");
        qsizetype seen = 0;
        // The counter travels as user data because the handlers are captureless lambdas, which
        // convert to the plain function pointers expat takes.
        XML_SetUserData(parser, &seen);
        XML_SetElementHandler(
            parser,
            [](void *data, const XML_Char *name, const XML_Char **attributes) {
                auto &count = *static_cast<qsizetype *>(data);
                count += qsizetype(qstrlen(name));
                // Attributes arrive as a null-terminated array of name/value pairs, so stepping by
                // two counts each attribute once.
                for (; *attributes; attributes += 2)
                    ++count;
            },
            [](void *data, const XML_Char *) { ++*static_cast<qsizetype *>(data); });
        XML_SetCharacterDataHandler(parser, [](void *data, const XML_Char *, int length) {
            *static_cast<qsizetype *>(data) += length;
        });
        // The whole text goes in one call with the final flag set; the parse result is not
        // checked.
        XML_Parse(parser, utf8.constData(), int(utf8.size()), XML_TRUE);
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(seen);
    }
    state.SetBytesProcessed(state.iterations() * xml.toUtf8().size());
}
BENCHMARK(BM_BareExpat)->Unit(benchmark::kMillisecond);

void BM_Parse(benchmark::State &state)
{
    const QString &xml = megabyteAnswer();
    const XML2Json converter;
    for (auto _ : state) {
        QVariant tree = converter.parse(xml);
        benchmark::DoNotOptimize(tree);
    }
    state.SetBytesProcessed(state.iterations() * xml.toUtf8().size());
}
BENCHMARK(BM_Parse)->Unit(benchmark::kMillisecond);

// Three gives <CamList><Cam>0</Cam><Cam>1</Cam><Cam>2</Cam></CamList>.
QString siblings(qsizetype count)
{
    QString xml = QStringLiteral("<CamList>");
    for (qsizetype i = 0; i < count; ++i)
        xml += QStringLiteral("<Cam>%1</Cam>").arg(i);
    return xml + QStringLiteral("</CamList>");
}

void BM_SiblingsBareReader(benchmark::State &state)
{
    const QString xml = siblings(state.range(0));
    for (auto _ : state) {
        QXmlStreamReader reader(xml);
        qsizetype seen = 0;
        while (!reader.atEnd()) {
            reader.readNext();
            seen += reader.name().size() + reader.text().size();
        }
        benchmark::DoNotOptimize(seen);
    }
    // The sibling count lets Complexity() fit time against it over 1000, 10000, 100000 and
    // 1000000.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SiblingsBareReader)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_Siblings(benchmark::State &state)
{
    const QString xml = siblings(state.range(0));
    const XML2Json converter;
    for (auto _ : state) {
        QVariant tree = converter.parse(xml);
        benchmark::DoNotOptimize(tree);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Siblings)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

void BM_DeepNestingRefused(benchmark::State &state)
{
    // 100000 nested a elements around one text; the converter must answer with an invalid
    // QVariant, and any valid tree marks the run as an error.
    const QString xml = QStringLiteral("<a>").repeated(state.range(0)) + QStringLiteral("x") +
                        QStringLiteral("</a>").repeated(state.range(0));
    const XML2Json converter;
    for (auto _ : state) {
        QVariant tree = converter.parse(xml);
        if (tree.isValid())
            state.SkipWithError("deep document was accepted");
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(BM_DeepNestingRefused)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Prints the parse/bare-reader ratio after the usual table, in CPU time:
// the machine is shared, wall time is noisy.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    // Keeps seconds of CPU per iteration for each plain run; aggregate rows are skipped by the run
    // type, and zero iterations would divide by zero.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                m_seconds[run.benchmark_name()] = run.cpu_accumulated_time / run.iterations;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        // If either benchmark was filtered out, or the bare time is zero, no ratio line is
        // printed.
        const auto bare = m_seconds.find("BM_BareReader");
        const auto parse = m_seconds.find("BM_Parse");
        if (bare != m_seconds.end() && parse != m_seconds.end() && bare->second > 0)
            std::printf("1 MB answer, CPU time: parse %.2f ms, bare reader %.2f ms, ratio %.2f\n",
                        parse->second * 1e3, bare->second * 1e3, parse->second / bare->second);
    }

private:
    std::map<std::string, double> m_seconds;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Unknown flags end the program with 1 before any benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    // The reporter replaces the default console one, so the table still prints through its base
    // class.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
