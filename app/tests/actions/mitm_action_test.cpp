// MITM modules: consent follows the script set (not its size), changed remote scripts wait
// for the user's yes, resources come over https only, and the size limit of attachments.

#include <gtest/gtest.h>

#include "actions/mitm_action.h"
#include "database/mitm_modules_dao.h"
#include "resource_action_support.h"
#include "state/collections/resources.h"

using namespace veldra;
using namespace veldra::test;

namespace {

// Shared set-up for the module tests. The subscription is declared after the rig and so is
// released before the container it listens to.
struct MitmRig {
  ActionsRig rig;
  Subscription keepModules;
  MitmRig() {
    keepModules = c().listen(state::mitmModulesProvider, [](const auto&, const auto&) {});
    // The modules are loaded asynchronously. Tests call value() on the collection directly, so the
    // constructor waits until there is one.
    spinUntil([this] { return c().notifier(state::mitmModulesProvider).state().hasValue(); });
  }
  // The rig's database must outlive the writes and the clean-up in flight.
  ~MitmRig() { settle(); }
  Container& c() { return rig.c(); }
  MitmModulesAction& modules() { return c().notifier(mitmModulesActionProvider); }
  // Reads the collection's current state, not the database. An unknown id gives a
  // default-constructed module, so a test that expects something to be off should be sure the
  // module exists.
  MitmModule stored(qint64 id) {
    for (const auto& m : c().notifier(state::mitmModulesProvider).value()) {
      if (m.id == id) return m;
    }
    return {};
  }
  // Waits for the writes and the clean-up that every save starts.
  void settle() {
    // Pending writes can be counted, but the clean-up offers no such count here, so it is given a
    // short extra spin after them.
    spinUntil([this] { return c().notifier(state::mitmModulesProvider).pendingWrites() == 0; });
    resourceSpin(50);
  }
  QString resourceFile(const QString& name) { return QDir(runSync(rig.paths->mitmResourcesDirPath())).filePath(name); }
  // A module turned on by the user after the warning about scripts.
  MitmModule enabled(const QString& text) {
    // Creating a module with scripts leaves it off, so it is switched on by a separate put, as a
    // user would do. The returned copy is the one handed to putModule; use stored() to see what
    // the collection holds.
    MitmModule m = runSync(modules().create(text));
    m.enabled = true;
    modules().putModule(m);
    settle();
    return m;
  }
};

// The line ends with a newline so that calls can be joined to form a script section.
QString mitmScriptLine(const QString& name, const QString& url) {
  return name + " = type=http-response,pattern=^https://x\\.com,script-path=" + url + "\n";
}

}  // namespace

TEST(MitmModuleActions, NewModulesWithScriptsStartOff) {
  MitmRig r;
  const MitmModule plain = runSync(r.modules().create("#!name=Plain\n[MITM]\nhostname = %APPEND% x.com\n"));
  // No server is set up for this address: the module is still created, and its script is counted
  // from the text alone.
  const MitmModule scripted =
      runSync(r.modules().create("#!name=Scripted\n[Script]\n" + mitmScriptLine("A", "https://127.0.0.1:1/a.js")));
  r.settle();
  EXPECT_TRUE(plain.enabled);
  EXPECT_EQ(plain.name, "Plain");
  EXPECT_FALSE(scripted.enabled);
  EXPECT_EQ(scripted.scripts, 1);
  const auto list = r.c().notifier(state::mitmModulesProvider).value();
  ASSERT_EQ(list.size(), 2);
  EXPECT_EQ(list[0].id, scripted.id);  // new modules go first
  EXPECT_TRUE(r.modules().pendingNames().isEmpty());
}

TEST(MitmModuleActions, ConsentFollowsTheScriptSetNotItsCount) {
  ResourceHttps https;
  https.set("/a.js", "a()");
  https.set("/b.js", "b()");
  https.set("/c.js", "c()");
  MitmRig r;
  // The starting set for each case: A from /a.js and B from /b.js.
  const QString two = "[Script]\n" + mitmScriptLine("A", https.url("/a.js")) + mitmScriptLine("B", https.url("/b.js"));
  struct Case {
    const char* what;
    QString text;
    bool stays;
  };
  // A script counts as known only with both its name and its address. Dropping one keeps consent,
  // since nothing new would run. Swapping B's address or renaming B to C leaves two scripts as
  // before, yet switches the module off, which a comparison of counts alone would miss.
  const Case cases[] = {
      {"same scripts, other rules", two + "[MITM]\nhostname = %APPEND% y.com\n", true},
      {"one script removed", "[Script]\n" + mitmScriptLine("A", https.url("/a.js")), true},
      {"same count, one swapped", "[Script]\n" + mitmScriptLine("A", https.url("/a.js")) + mitmScriptLine("B", https.url("/c.js")), false},
      {"same count, renamed", "[Script]\n" + mitmScriptLine("A", https.url("/a.js")) + mitmScriptLine("C", https.url("/b.js")), false},
      {"one added", two + mitmScriptLine("C", https.url("/c.js")), false},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh module that is already on, so a case that switches its module
    // off does not affect the next.
    const MitmModule on = r.enabled(two);
    const MitmModule edited = runSync(r.modules().edit(on, c.text));
    r.settle();
    // The returned module and the stored one are checked separately, since an edit could report
    // one state and save another.
    EXPECT_EQ(edited.enabled, c.stays) << c.what;
    EXPECT_EQ(r.stored(on.id).enabled, c.stays) << c.what;
  }
}

TEST(MitmModuleActions, ChangedRemoteScriptWaitsForConfirmation) {
  ResourceHttps https;
  https.set("/a.js", "version(1)");
  MitmRig r;
  const QString text = "[Script]\n" + mitmScriptLine("A", https.url("/a.js"));
  const MitmModule on = r.enabled(text);
  // Resources map an address to the name of the stored file, so a changed name means a different
  // accepted version.
  const QString accepted = r.stored(on.id).resources.at(https.url("/a.js"));
  EXPECT_EQ(readResourceFile(r.resourceFile(accepted)), "version(1)");

  // No answer: the accepted script keeps running, the module stays on.
  https.set("/a.js", "version(2)");
  MitmModule edited = runSync(r.modules().edit(r.stored(on.id), text));
  r.settle();
  EXPECT_TRUE(edited.enabled);
  EXPECT_EQ(edited.resources.at(https.url("/a.js")), accepted);
  EXPECT_TRUE(QFileInfo::exists(r.resourceFile(accepted)));

  QList<MitmScriptChange> asked;
  // From here on the question has an answer. The edit above ran without this callback, which is
  // why it kept the old file.
  r.modules().setConfirmScriptChange([&](MitmScriptChange change) -> QCoro::Task<bool> {
    asked << change;
    co_return true;
  });
  edited = runSync(r.modules().edit(r.stored(on.id), text));
  r.settle();
  // The text was edited twice, but only the edit after the callback was set could ask, and it asks
  // once.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0].addresses, QStringList{https.url("/a.js")});
  EXPECT_TRUE(edited.enabled);
  const QString taken = edited.resources.at(https.url("/a.js"));
  EXPECT_NE(taken, accepted);
  EXPECT_EQ(readResourceFile(r.resourceFile(taken)), "version(2)");
  // The file no module needs any more goes at the clean-up after the save, which runs on its own.
  EXPECT_TRUE(spinUntil([&] { return !QFileInfo::exists(r.resourceFile(accepted)); }, 10000));
}

TEST(MitmModuleActions, PlainHttpResourcesAreNeverFetched) {
  ResourceHttps https;
  https.set("/a.js", "a()");
  MitmRig r;
  // The same file is offered over plain http. Creating the module still succeeds; it just ends up
  // without the resource.
  const MitmModule m = runSync(r.modules().create("[Script]\n" + mitmScriptLine("A", https.plainUrl("/a.js"))));
  r.settle();
  EXPECT_EQ(https.hits("/a.js"), 0);
  EXPECT_TRUE(m.resources.empty());
}

TEST(MitmModuleActions, ResourcesRedirectedToPlainHttpAreNotFetched) {
  ResourceHttps https;
  https.set("/a.js", "a()");
  https.redirect("/moved.js", https.clearUrl("/a.js"));
  MitmRig r;
  const MitmModule m = runSync(r.modules().create("[Script]\n" + mitmScriptLine("A", https.url("/moved.js"))));
  r.settle();
  // The first hop is https and is requested once. The redirect must be refused before the second
  // hop, so the plain server sees no request at all.
  EXPECT_EQ(https.hits("/moved.js"), 1);
  EXPECT_EQ(https.clearHits("/a.js"), 0);
  EXPECT_TRUE(m.resources.empty());
}

TEST(MitmModuleActions, AttachmentsUpToSixteenMebibytes) {
  MitmRig r;
  const MitmModule m = runSync(r.modules().create("[MITM]\nhostname = %APPEND% x.com\n"));
  r.settle();
  // The limit is inclusive: exactly kMitmResourceLimit bytes are stored, and one byte more is
  // refused with a message.
  runSync(r.modules().attach(m, "big.bin", QByteArray(kMitmResourceLimit, 'x')));
  r.settle();
  EXPECT_EQ(r.stored(m.id).resources.count("big.bin"), 1u);
  try {
    runSync(r.modules().attach(m, "huge.bin", QByteArray(kMitmResourceLimit + 1, 'x')));
    FAIL();
  } catch (const MessageException& e) {
    EXPECT_EQ(e.message(), "The file is larger than 16 MB");
  }
  // A refused attachment must not leave its name among the pending ones.
  EXPECT_TRUE(r.modules().pendingNames().isEmpty());
}
