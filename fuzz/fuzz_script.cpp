// The script engine on untrusted text: compile, and run what compiles under
// a watchdog that asks it to stop. Nothing a script does may crash the host;
// a failed compile has messages, a failed run an error text.
#include "FuzzSupport.h"
#include "script/uScriptEngine.h"

#include <condition_variable>
#include <mutex>
#include <thread>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TScriptEngine engine;
    engine.Script = fuzzText(data, size).split(QLatin1Char('\n'));
    engine.UsePreProcessor = true; // {$I} of files that are not there: a compile error
    int printed = 0;
    engine.OnCompile = [&](TScriptEngine &e) {
        e.AddType(QStringLiteral("TPoint"), QStringLiteral("record x,y: Longint; end;"));
        e.AddFunction(QStringLiteral("procedure Print(const S: string);"), [&](TScriptCall &call) {
            printed += int(call.Arg(0).toString().size() > 0);
        });
        e.AddFunction(QStringLiteral("procedure Touch(var p: TPoint; var n: Integer);"),
                      [](TScriptCall &call) {
                          call.SetArg(0, call.Arg(0));
                          call.SetArg(1, call.Arg(1).toLongLong() + 1);
                      });
    };
    if (!engine.Compile()) {
        FUZZ_CHECK(!engine.CompilerMessages().isEmpty());
        return 0;
    }
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(m);
        if (!cv.wait_for(lock, std::chrono::milliseconds(300), [&] { return done; }))
            engine.RequestStop();
    });
    const bool ok = engine.Execute();
    {
        std::lock_guard<std::mutex> lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    FUZZ_CHECK(ok == engine.ExecErrorText().isEmpty());
    return 0;
}
