// What the flat layer adds: a batch of 1,000 notes through ac_add_notes_batch
// against the same batch submitted to a worker directly, and
// ac_get_session_items against selectSessionItems, each pair in one run.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "anki/ac_bridge.h"
#include "anki/ac_note_commands.h"
#include "anki/ac_session.h"
#include "anki/ac_store.h"
#include "support/bench_folder.h"
#include "settings/paths.h"
#include "support/anki_floors.h"
#include "support/commands_done.h"
#include "support/fake_anki_connect.h"

namespace {

// Times the same work twice, once through the C++ classes and once through the ac_ functions, so
// that the gap between the two results is the cost of the flat layer. The batch pair hands an
// add-notes batch to a worker and waits until the progress callback has reported it done. The
// session pair selects items from one prefilled store file and frees them. Each batch benchmark
// builds its own fake server and store file, while the folder and the session store are set up on
// first use and then kept.
int const kNotes = velra_bench::ankiScale(1000);

// The settings file of ac_create goes into the benchmark's own folder.
velra_bench::BenchFolder& folder() {
  static velra_bench::BenchFolder f;
  // Runs once, after f exists, because the overrides are paths inside it. They must be in place
  // before ac_create is called.
  static bool const settled = [] {
    Settings::PathOverrides overrides;
    overrides.configPath = f.file("config.yml");
    overrides.appDir = f.path().string();
    overrides.stateDir = f.path().string();
    Settings::setPathOverrides(overrides);
    return true;
  }();
  (void)settled;
  return f;
}

// Each benchmark gets a fake of its own, so neither searches the other's notes.
std::unique_ptr<velra_test::FakeAnkiConnect> freshFake() {
  auto fake = std::make_unique<velra_test::FakeAnkiConnect>(1000000, 36000);
  fake->addModel("Basic", {"Expression", "Reading", "Meaning", "SentenceJa", "SentenceEn"});
  fake->addDeck("VelraDesk");
  return fake;
}

// Fresh surfaces each round, so every note is sent.
struct Notes {
  // The surface pointers in notes point into these strings, so a Notes object has to stay alive
  // until its batch is done.
  std::vector<std::string> surfaces;
  std::vector<ac_note> notes;
  explicit Notes(std::string const& tag) {
    static int round = 0;
    ++round;
    // All strings are built before the first c_str() is taken, since growing the vector may move
    // them. With tag "w", round 1 gives "w1-0", "w1-1" and so on, and the next object starts at
    // "w2-0".
    for (int i = 0; i < kNotes; ++i) surfaces.push_back(tag + std::to_string(round) + "-" + std::to_string(i));
    for (auto const& s : surfaces) notes.push_back({"VelraDesk", "Basic", s.c_str(), "ご", "word", nullptr, nullptr, "N4"});
  }
};

void BM_BatchThroughWorker(benchmark::State& state) {
  auto fake = freshFake();
  Anki::AcStore store(folder().file("worker.db3"));
  Anki::AcWorker worker;
  velra_test::CommandsDone done;
  worker.setProgressCallback(&velra_test::CommandsDone::progress, &done);
  Anki::AcCommandContext context{&store, &worker, fake->endpoint(), 5000, "VelraDesk", "Basic", "velradesk", {}};
  worker.executor = [&](Anki::AcCommand& c, std::atomic<bool>& cancel) {
    // The cast is unchecked; it holds because AddBatchCommand is the one command type submitted to
    // this worker.
    auto& batch = static_cast<Anki::AddBatchCommand&>(c);
    return Anki::executeAddBatch(context, batch.notes.data(), static_cast<int>(batch.notes.size()), cancel);
  };
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Notes n("w");
    state.ResumeTiming();
    worker.submit(std::make_unique<Anki::AddBatchCommand>(n.notes.data(), kNotes));
    // One CommandsDone serves the whole loop, so wait gets the running total, 1 and then 2. It
    // stays inside the timed part so that the batch itself is measured, not just its submission.
    done.wait(++runs);
  }
}

void BM_BatchThroughFlatFunctions(benchmark::State& state) {
  auto fake = freshFake();
  ac_context* c = ac_create(folder().file("flat.db3").c_str());
  // The timeout, deck, model and tag repeat the values in the direct benchmark's context, to keep
  // the pair comparable.
  ac_configure(c, "127.0.0.1", fake->port(), 5000);
  ac_set_defaults(c, "VelraDesk", "Basic", "velradesk");
  velra_test::CommandsDone done;
  ac_set_progress_callback(c, &velra_test::CommandsDone::progress, &done);
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Notes n("f");
    state.ResumeTiming();
    ac_add_notes_batch(c, n.notes.data(), kNotes);
    done.wait(++runs);
  }
  ac_destroy(c);
}

std::string const& sessionStore() {
  // Filled on the first call, so both session benchmarks read the same rows.
  static std::string const path =
      velra_bench::studyItemStore(folder().file("session.db3"), velra_bench::ankiScale(20000));
  return path;
}

void BM_SessionSelect(benchmark::State& state) {
  Anki::AcStore store(sessionStore());
  ac_session_query const query{7, 30, "Vocab", nullptr};
  for (auto _ : state) {
    int count = 0;
    Anki::freeItems(Anki::selectSessionItems(store, query, &count), count);
  }
}

void BM_SessionThroughFlatFunctions(benchmark::State& state) {
  // Called for its side effect: the path overrides must be set before ac_create.
  folder();
  ac_context* c = ac_create(sessionStore().c_str());
  ac_session_query const query{7, 30, "Vocab", nullptr};
  for (auto _ : state) {
    int count = 0;
    ac_free_items(ac_get_session_items(c, &query, &count), count);
  }
  ac_destroy(c);
}

}  // namespace

BENCHMARK(BM_BatchThroughWorker)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BatchThroughFlatFunctions)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_SessionSelect)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionThroughFlatFunctions)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
