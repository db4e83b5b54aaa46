// Loading registry export files: a file of many keys and as many key deletions, and what
// Help > About reads from a store over such a file (the owner and the organisation).
//   bench_registry [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "platform/registry.h"
#include "platform/dialogs.h"
#include "system/registry_reader.h"

using tagwright::platform::RegistryStore;

namespace {

// 20 000 keys, then a deletion of each: the deletions each look for the keys below theirs.
QByteArray manyKeysAndDeletions(int keys) {
  QByteArray text = "REGEDIT4\r\n\r\n";
  for (int i = 0; i < keys; ++i)
    text += "[HKEY_CURRENT_USER\\Software\\Bench\\Key" + QByteArray::number(i) + "]\r\n\"V\"=\"x\"\r\n";
  for (int i = 0; i < keys; ++i)
    text += "[-HKEY_CURRENT_USER\\Software\\Bench\\Key" + QByteArray::number(i) + "]\r\n";
  text += "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\r\n"
          "\"RegisteredOwner\"=\"Owner\"\r\n\"RegisteredOrganization\"=\"Org\"\r\n";
  return text;
}

void BM_LoadManyKeysAndDeletions(benchmark::State& state) {
  const QByteArray bytes = manyKeysAndDeletions(int(state.range(0)));
  for (auto _ : state) {
    RegistryStore store;
    store.loadBytes(bytes);
  }
}
BENCHMARK(BM_LoadManyKeysAndDeletions)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Stands in for the dialogs: the reader asks nothing of a well-formed path.
class NoDialogs final : public tagwright::platform::Dialogs {
 public:
  tagwright::platform::MessageAnswer message(const tagwright::platform::MessageRequest&) override {
    return tagwright::platform::MessageAnswer::OK;
  }
  std::optional<QString> chooseFile(const tagwright::platform::FileDialogRequest&) override {
    return std::nullopt;
  }
  bool choosePrinter(QPrinter&) override { return false; }
};

void BM_AboutReadsOwnerAndOrganisation(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath("registry.reg");
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(manyKeysAndDeletions(20000)) < 0)
    qFatal("cannot write the registry file");
  file.close();
  RegistryStore store({path}, RegistryStore::AccountDefaults::No);
  NoDialogs dialogs;
  const QString key =
      QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion");
  using tagwright::system::ReadRegistryString;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ReadRegistryString(store, dialogs, key, "RegisteredOwner"));
    benchmark::DoNotOptimize(ReadRegistryString(store, dialogs, key, "RegisteredOrganization"));
  }
}
BENCHMARK(BM_AboutReadsOwnerAndOrganisation)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
