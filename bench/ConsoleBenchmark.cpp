// How long the console takes to show many log messages: each entry is appended to the view, so
// the cost per message must not grow with the number of lines already shown.
#include "commands/CommandLineWidget.h"
#include "support/BenchmarkMain.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

void fillConsole(CommandLineWidget& console, int messageCount)
{
    for (int i = 0; i < messageCount; ++i)
        console.newMessage(i % 3 ? QtDebugMsg : QtWarningMsg,
                           QString("Loaded <ingredient> %1 from \"data/proteins/1abc.pdb\"").arg(i));
}

void BM_ConsoleAppendMessages(benchmark::State& state)
{
    const int messageCount = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto console = std::make_unique<CommandLineWidget>(nullptr);
        console->resize(775, 281);
        console->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();

        fillConsole(*console, messageCount);
        QCoreApplication::processEvents();

        state.PauseTiming();
        console.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * messageCount);
}
BENCHMARK(BM_ConsoleAppendMessages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A change of history size writes the whole filtered history at once.
void BM_ConsoleRebuildView(benchmark::State& state)
{
    const int messageCount = int(state.range(0));
    CommandLineWidget console(nullptr);
    console.show();
    fillConsole(console, messageCount);
    auto* historySize = console.findChild<QComboBox*>("historySize");
    historySize->setFocus();
    int item = 0;
    for (auto _ : state) {
        // Alternate between "All" and "200" so every iteration is a real change.
        historySize->setCurrentIndex(item == 0 ? 0 : 3);
        item = 1 - item;
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ConsoleRebuildView)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runWidgetBenchmarks(argc, argv);
}
