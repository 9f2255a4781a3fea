/*
 * Runs the HTTP service on libmicrohttpd: uploads stream to disk, a pool of workers runs them, and
 * results are handed out by identifier until they expire. A POST goes through beginPost(), take()
 * for the pieces of its body, and endPost(), which suspends the connection until validate() or
 * confer() leaves an answer on a worker and resumes it. finishRequest() logs the request and frees
 * what no stored result owns. Two more threads cut slow connections and sweep expired results.
 * Server::start() and Server::stop() bound all of this; stopping lets admitted runs finish first.
 */
#include "server/Server.h"

#include "base/Error.h"
#include "cli/Options.h"
#include "listing/ReceiptCheck.h"
#include "listing/TextFormats.h"
#include "platform/Clock.h"
#include "platform/Encoding.h"
#include "platform/FilePath.h"
#include "platform/OutputFile.h"
#include "platform/Sha256.h"
#include "platform/SystemError.h"
#include "server/Admission.h"
#include "server/Metrics.h"
#include "server/Names.h"
#include "server/ResultId.h"
#include "server/WorkFolder.h"
#include "submission/Conference.h"
#include "submission/Submission.h"
#include "web/OpenApi.h"
#include "web/Pages.h"

#include <microhttpd.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace ledra::server {

using Clock = std::chrono::steady_clock;
using platform::cp1252ToUtf8;

namespace {

// ---------------------------------------------------------------- answers

struct Answer {
    // send() reads these fields: with fd at 0 or above it streams fdSize bytes and ignores body,
    // otherwise it copies body. Left alone, the defaults make a 200 with JSON.
    int status = 200;
    std::string body;
    std::string type = "application/json; charset=utf-8";
    std::vector<std::pair<std::string, std::string>> headers;
    int fd = -1;              // a file's bytes instead of body (closed by the library)
    std::uint64_t fdSize = 0;
};

std::string errorJson(const std::string& utf8) {
    listing::JsonWriter w;
    w.beginObject();
    w.key("erro").string(utf8);
    w.endObject();
    return w.str() + "\n";
}

Answer jsonError(int status, const std::string& utf8) {
    Answer a;
    a.status = status;
    a.body = errorJson(utf8);
    return a;
}

Answer html(int status, std::string body) {
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.type = "text/html; charset=utf-8";
    return a;
}

// The system's reason beside a failure's text, both in UTF-8.
std::string withReason(const std::exception& e) {
    std::string t = cp1252ToUtf8(e.what());
    const std::string reason = reasonOf(e);
    if (!reason.empty()) t += ": " + cp1252ToUtf8(reason);
    return t;
}

// A path as the log shows it: bytes outside printable ASCII escaped, so a
// client cannot forge or split a log line.
std::string loggedPath(std::string_view p) {
    std::string out;
    // Cut to 200 bytes before escaping. A byte becomes three characters at worst, so at most 600
    // come out.
    for (const char ch : p.substr(0, 200)) {
        const auto c = static_cast<unsigned char>(ch);
        // The blank is escaped because the log line separates its fields with blanks, and %
        // because an escape must not look like the same three characters sent by a client: they
        // give %20 and %25.
        if (c < 0x21 || c > 0x7E || c == '%') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out;
}

std::string utcNow() {
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

const char* reasonPhrase(int status) {
    // The named cases are the statuses answerAndCut() is called with: 408 from watch(), 413 from
    // onAccess() past the cap, 503 from stop().
    switch (status) {
    case 408: return "Request Timeout";
    case 413: return "Content Too Large";
    case 503: return "Service Unavailable";
    default: return "Error";
    }
}

// libmicrohttpd (0.9.75) takes an answer only once a request's headers are
// in or once its whole body is: a body cut short (too slow, too large with no
// length given) is answered on the socket itself, a fixed error with its
// length and "Connection: close", and the connection shut down. Nothing of
// the client's is read or parsed here.
void answerAndCut(int fd, int status, const std::string& json) {
    // The blank line that ends the headers comes from the last operand in both of its branches; a
    // 503 puts Retry-After before it.
    const std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reasonPhrase(status)
                             + "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: "
                             + std::to_string(json.size()) + "\r\nConnection: close\r\n"
                             + (status == 503 ? "Retry-After: 2\r\n\r\n" : "\r\n");
    const std::string all = head + json;
    // A socket whose send buffer is full takes what it can: the client
    // that sends too slowly is not waited for.
    (void)::send(fd, all.data(), all.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(fd, SHUT_RDWR);
}

const std::string& slowText() {
    // Built once, so that watch() does not compose it again while it holds connMutex.
    static const std::string t = errorJson("envio lento demais: menos de 64 KiB por segundo em 10 segundos");
    return t;
}

// ---------------------------------------------------------------- workers

class WorkerPool {
public:
    // The threads start in the constructor's body, when the other members already exist, so loop()
    // can use the mutex and the queue at once.
    WorkerPool(int workers, Admission& admission) : admission_(admission) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { loop(); });
    }
    ~WorkerPool() {
        {
            // Set under the mutex that loop() waits with; otherwise the change could fall between
            // a worker's test and its sleep, and the wake-up be lost. The workers empty the queue
            // before leaving, so the joins below last as long as the jobs that remain.
            std::lock_guard lock(m_);
            closing_ = true;
        }
        cv_.notify_all();
        for (auto& t : threads_) t.join();
    }
    // The job was admitted (Admission::admit) before.
    void post(std::function<void()> job) {
        {
            std::lock_guard lock(m_);
            jobs_.push_back(std::move(job));
        }
        cv_.notify_one();
    }

private:
    // A seam for the tests of a full queue and of a stop with runs under
    // way, never set in use: while the file QVD_TEST_SEGURAR names exists,
    // a worker that took a run holds it before it starts.
    static void holdForTests() {
        // Read once for the whole process; setting the variable later has no effect.
        static const char* const hold = std::getenv("QVD_TEST_SEGURAR");
        if (!hold) return;
        while (::access(hold, F_OK) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void loop() {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(m_);
                // The predicate absorbs spurious wake-ups and also sees a job posted before this
                // thread began to wait.
                cv_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
                // Every job admitted is run, even while closing: its client is
                // waiting for the answer.
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // The run moves from waiting to running only when a worker holds it, which leaves the
            // sum bounded by Admission::admit() unchanged. With 2 workers and a queue of 8, at
            // most ten runs are counted, however they are split.
            admission_.start();
            holdForTests();
            // The job leaves the answer and resumes the connection itself, so a client may be
            // answered a moment before end() lowers the count.
            job();
            admission_.end();
        }
    }

    Admission& admission_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool closing_ = false;
    std::vector<std::thread> threads_;
};

// ---------------------------------------------------------------- state

// A result kept for its identifier's holder until it expires: everything of
// it is in its folder, its page too, so what the server holds in memory for
// a day of results is a few names each.
struct Stored {
    std::string id;
    std::string folder;
    // False makes validate() give a null link for the receipt.
    bool hasReceipt = false;
    std::uint64_t bytes = 0;            // its outputs, counted in the disk budget
    // find() refuses the result from this moment on, though its folder goes only at the sweeper's
    // next pass.
    Clock::time_point expires;
};

// What the watchdog knows of a connection.
struct ConnState {
    // Stays -1 when the library gives no descriptor; watch() and stop() then leave the connection
    // alone.
    int fd = -1;
    // watch() times Headers and Body. Busy covers a run or an answer under way, which it never
    // cuts.
    enum class Phase { Headers, Body, Busy } phase = Phase::Headers;
    Clock::time_point since;             // of the phase (headers) or of the window (body)
    std::uint64_t windowBytes = 0;       // body bytes since the window began
    bool cut = false;                    // answered and shut down outside the library
    // finishRequest() takes the logged status from here, as an answer written on the socket does
    // not pass through send().
    int cutStatus = 0;                   // the status of that answer; 0 for none
};

// None is a path outside the three that take uploads; get() serves it or answers 404.
enum class Route { None, Form, Validate, ValidateApi, Confer };

struct Upload {
    // Set by the field's first piece, so that endPost() can tell a field left out from a file sent
    // empty.
    bool present = false;
    std::string clientName;              // as sent (UTF-8, untrusted)
    std::string path;                    // the server's own file
    int fd = -1;
    std::uint64_t size = 0;
    // Fed in take() and finished in endPost(), so the digest costs no second reading of the file.
    platform::Sha256 hash;
    platform::Sha256Digest digest{};
    std::string memory;                  // the receipt, kept in memory
    // May be called repeatedly, as the descriptor goes back to -1: endPost(), finishRequest() and
    // the destructor of RequestState all reach it.
    void close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

// One for each HTTP request, made by the first onAccess() and deleted by finishRequest(). The HTTP
// thread uses it and, while the connection is suspended, a worker does; the suspension keeps the
// two apart, which is why it has no mutex.
struct RequestState {
    Server::Impl* owner = nullptr;
    Clock::time_point started = Clock::now();
    std::string method, path;
    Route route = Route::None;
    // Owned by notify(), not by the request.
    ConnState* conn = nullptr;
    MHD_PostProcessor* post = nullptr;
    std::string id, folder;
    bool folderMade = false;
    bool kept = false;                   // the folder now belongs to a stored result
    std::uint64_t received = 0;          // body bytes
    // Raised in take() and set back to 0 in dropUploads() or finishRequest(), so that the budget
    // gets these bytes back just once.
    std::uint64_t reserved = 0;          // of them counted in the disk budget
    std::string kind;
    bool kindSeen = false;
    Upload active, exits, receipt;
    std::optional<Answer> failure;       // the iterator's refusal
    std::optional<Answer> ready;         // the worker's answer
    bool suspended = false;
    bool answered = false;
    int status = 0;
    std::uint64_t bytesOut = 0;
    ~RequestState() {
        if (post) MHD_destroy_post_processor(post);
        active.close();
        exits.close();
        receipt.close();
    }
};

std::string uploadLabel(const std::string& field) {
    return field == "ativos" ? "arquivo de ativos" : field == "saidas" ? "arquivo de saídas" : "comprovante";
}

} // namespace

// ---------------------------------------------------------------- the server

struct Server::Impl {
    // Members are built in the order they are declared. config has to come first, because c has
    // been moved from by the time the others need its values, and admission before pool, whose
    // threads refer to it.
    explicit Impl(ServerConfig c)
        : config(std::move(c)), admission(config.workers, config.queue), disk(config.maxDisk),
          pool(config.workers, admission) {}

    ServerConfig config;
    Admission admission;
    DiskBudget disk;
    Metrics metrics;
    WorkerPool pool;
    platform::SystemClock clock;
    MHD_Daemon* daemon = nullptr;
    std::uint16_t boundPort = 0;

    // Guards the map. A Stored is not changed once it is in there, and the shared_ptr lets a
    // caller of find() go on using one that sweep() has just erased.
    std::mutex storeMutex;
    std::map<std::string, std::shared_ptr<Stored>> store;

    // Guards conns and the ConnStates in it, which the HTTP thread, the watchdog and stop() share.
    // It is also held while a socket is shut down from outside the library, so that notify()
    // cannot free the connection meanwhile.
    std::mutex connMutex;
    std::set<ConnState*> conns;
    // Raised by the first onAccess() and lowered as the last act of finishRequest(); stop() waits
    // for it to reach zero.
    std::atomic<int> liveRequests{0};
    // First stage of stopping: beginPost() refuses uploads, while the watchdog goes on working.
    // ending is the second stage, set once no request is left, and stops the watchdog and the
    // sweeper.
    std::atomic<bool> stopping{false};

    std::mutex tickMutex;
    std::condition_variable tickCv;
    std::atomic<bool> ending{false};

    // Sleeps for a tick of the watchdog's or the sweeper's; false once the
    // server ends.
    bool tick(std::chrono::milliseconds span) {
        std::unique_lock lock(tickMutex);
        // Wakes before the span is over when stop() sets ending, so a stop does not wait out a
        // tick.
        tickCv.wait_for(lock, span, [this] { return ending.load(); });
        return !ending.load();
    }
    std::thread watchdog, sweeper;

    void log(const std::string& line) {
        // Reached from the HTTP thread and from workers, through refusal(), so the function given
        // has to bear calls from several threads. Without one, lines are dropped.
        if (config.log) config.log(line);
    }

    // ------------------------------------------------------------ routing

    static bool isPost(const RequestState& r) { return r.method == "POST"; }

    Answer retryLater(Route route, const std::string& why) {
        Answer a = route == Route::Form ? html(503, web::formPage(why)) : jsonError(503, why);
        // In seconds, the same wait that answerAndCut() announces with a 503.
        a.headers.emplace_back("Retry-After", "2");
        return a;
    }
    Answer refusal(const RequestState& r, int status, const std::string& why) {
        // The server's own failures are the operator's to see, with their reason.
        if (status >= 500 && status != 503) log("qvd-servidor: erro " + std::to_string(status) + " em " + loggedPath(r.path) + ": " + why);
        if (status == 503) return retryLater(r.route, why);
        // A browser's POST to /criticar gets the form back with the reason on it; the API routes
        // get JSON.
        return r.route == Route::Form ? html(status, web::formPage(why)) : jsonError(status, why);
    }

    std::shared_ptr<Stored> find(std::string_view id) {
        // Text that is not 32 lower-case hexadecimal digits stops here, so a piece of a URL is
        // never looked up as it came.
        if (!isResultId(id)) return nullptr;
        std::lock_guard lock(storeMutex);
        const auto it = store.find(std::string(id));
        // sweep() passes about twice a second; without this test an expired result would still be
        // served until its next pass.
        if (it == store.end() || it->second->expires <= Clock::now()) return nullptr;
        return it->second;
    }

    Answer notFound(bool page) {
        // An identifier never given, one expired and one malformed all get this same answer.
        const std::string why = "não há resultado com esse identificador (ou ele já expirou)";
        return page ? html(404, web::formPage(why)) : jsonError(404, why);
    }

    // GET and HEAD: answered at once, from memory or from a result's files.
    Answer get(const std::string& path) {
        if (path == "/") return html(200, web::formPage());
        if (path == "/estilo.css") {
            Answer a;
            a.body = web::stylesheet();
            a.type = "text/css; charset=utf-8";
            return a;
        }
        if (path == "/pagina.js") {
            Answer a;
            a.body = web::script();
            a.type = "text/javascript; charset=utf-8";
            return a;
        }
        if (path == "/saude") {
            Answer a;
            a.body = "{\"estado\":\"ok\"}\n";
            return a;
        }
        if (path == "/metricas") {
            Answer a;
            a.body = metrics.text(admission, disk);
            a.type = "text/plain; version=0.0.4; charset=utf-8";
            return a;
        }
        if (path == "/api/v1/openapi.json") {
            Answer a;
            a.body = web::openApiJson();
            return a;
        }
        static const std::string kPage = "/resultados/";
        if (path.rfind(kPage, 0) == 0) {
            const auto s = find(std::string_view(path).substr(kPage.size()));
            if (!s) return notFound(true);
            Answer a = fileAnswer(s->folder + "/pagina.html", "pagina.html");
            // When the file cannot be opened, fileAnswer() returns an error in JSON, whose type
            // has to stay.
            if (a.fd >= 0) a.type = "text/html; charset=utf-8";
            return a;
        }
        static const std::string kApi = "/api/v1/criticas/";
        if (path.rfind(kApi, 0) == 0) {
            const std::string_view rest = std::string_view(path).substr(kApi.size());
            // "<id>/resumo.json" splits into the identifier and the name; an identifier alone is a
            // 404. What follows the first slash is matched whole in outputFile(), so a name with a
            // further slash matches nothing.
            const auto slash = rest.find('/');
            if (slash == std::string_view::npos) return notFound(false);
            const auto s = find(rest.substr(0, slash));
            if (!s) return notFound(false);
            return outputFile(*s, std::string(rest.substr(slash + 1)));
        }
        return jsonError(404, "caminho desconhecido");
    }

    Answer outputFile(const Stored& s, const std::string& name) {
        // The name is looked up before it is joined to the folder, so just these four files can be
        // asked for. They have to stay the names validate() gives its outputs.
        static const std::map<std::string, std::string> kTypes = {
            {"relatorio.txt", "text/plain; charset=windows-1252"},
            {"ocorrencias.csv", "text/csv; charset=utf-8"},
            {"resumo.json", "application/json; charset=utf-8"},
            {"comprovante.json", "application/json; charset=utf-8"},
        };
        const auto type = kTypes.find(name);
        if (type == kTypes.end()) return notFound(false);
        Answer a = fileAnswer(s.folder + "/" + name, name);
        // An error goes back as it is, without a file's type or the attachment header.
        if (a.fd < 0) return a;
        a.type = type->second;
        a.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
        return a;
    }

    // A result's file, streamed from the disk by the library.
    static Answer fileAnswer(const std::string& file, const std::string& name) {
        // O_NOFOLLOW refuses a symbolic link as the last part of the path. Once open, the
        // descriptor can still be read after the file is unlinked, so a download under way
        // survives the result's expiry.
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            const int code = errno;
            // An ordinary case, not a failure: the run may have given no receipt, or the sweeper
            // may have removed the folder after find() returned.
            if (code == ENOENT) return jsonError(404, "esta crítica não tem " + name);
            return jsonError(500, "não foi possível ler " + name + ": " + cp1252ToUtf8(platform::systemErrorText(code)));
        }
        struct stat st{};
        if (fstat(fd, &st) != 0) {
            // Saved first, since close() may change errno.
            const int code = errno;
            ::close(fd);
            return jsonError(500, "não foi possível ler " + name + ": " + cp1252ToUtf8(platform::systemErrorText(code)));
        }
        Answer a;
        a.fd = fd;
        a.fdSize = static_cast<std::uint64_t>(st.st_size);
        return a;
    }

    // ------------------------------------------------------------ answering

    MHD_Result send(MHD_Connection* c, RequestState& r, Answer a) {
        MHD_Response* resp = nullptr;
        if (a.fd >= 0) {
            // A response made here owns the descriptor and closes it when it is destroyed; if none
            // was made, the descriptor is still ours to close.
            resp = MHD_create_response_from_fd64(a.fdSize, a.fd);
            if (!resp) ::close(a.fd);
            r.bytesOut = a.fdSize;
        } else {
            // The library sends after this function has returned and a.body is gone, hence the
            // copy.
            resp = MHD_create_response_from_buffer(a.body.size(), a.body.data(), MHD_RESPMEM_MUST_COPY);
            r.bytesOut = a.body.size();
        }
        if (!resp) return MHD_NO;
        MHD_add_response_header(resp, MHD_HTTP_HEADER_CONTENT_TYPE, a.type.c_str());
        MHD_add_response_header(resp, "X-Content-Type-Options", "nosniff");
        MHD_add_response_header(resp, "Cache-Control", "no-store");
        for (const auto& [k, v] : a.headers) MHD_add_response_header(resp, k.c_str(), v.c_str());
        // A refused upload's connection is not kept: what may follow of its
        // body is never read.
        if (isPost(r) && !r.ready && a.status >= 400) MHD_add_response_header(resp, MHD_HTTP_HEADER_CONNECTION, "close");
        r.status = a.status;
        r.answered = true;
        {
            // Takes the connection off the watchdog's clock: a refusal may be sent while the body
            // was still being timed, and a client slow to read its answer must not be cut for
            // sending slowly.
            std::lock_guard lock(connMutex);
            if (r.conn) r.conn->phase = ConnState::Phase::Busy;
        }
        // Answers written by answerAndCut() do not pass here; onAccess() and finishRequest() count
        // those.
        if (a.status >= 400) metrics.refused(a.status);
        const MHD_Result ok = MHD_queue_response(c, static_cast<unsigned>(a.status), resp);
        // Gives up this function's own reference; the queued response holds another until it has
        // been sent.
        MHD_destroy_response(resp);
        return ok;
    }

    // ------------------------------------------------------------ uploads

    // The first call of a POST: its headers are in. Refuses what cannot be
    // taken before a byte of the body is read.
    std::optional<Answer> beginPost(MHD_Connection* c, RequestState& r) {
        // These three tests come before anything is created, so refusing costs no folder.
        // hasRoom() keeps no place, which is why endPost() asks again with admit().
        if (stopping.load()) return refusal(r, 503, "o serviço está parando; tente de novo em instantes");
        if (!admission.hasRoom()) return refusal(r, 503, "o serviço está ocupado; tente de novo em instantes");
        if (disk.full()) return refusal(r, 503, "a pasta de trabalho do serviço está cheia; tente de novo mais tarde");
        // An early refusal for a length the client announces. A body without a usable length goes
        // on, and onAccess() counts its bytes as they arrive.
        if (const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)) {
            errno = 0;
            char* end = nullptr;
            const unsigned long long n = std::strtoull(length, &end, 10);
            if (errno == 0 && end != length && n > config.maxUpload) return tooBig(r);
        }
        const char* type = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
        // Compared as a prefix, because the boundary parameter follows the type.
        if (!type || std::string_view(type).rfind("multipart/form-data", 0) != 0)
            return refusal(r, 400, "o envio deve ser multipart/form-data");
        // The processor hands the fields to iterate() in pieces. It is null when the library
        // cannot parse the body, as with a multipart type that has no boundary.
        r.post = MHD_create_post_processor(c, 64 * 1024, &Impl::iterate, &r);
        if (!r.post) return refusal(r, 400, "corpo multipart malformado (sem boundary)");
        try {
            // The folder bears the identifier, so the uploads and the later outputs share one
            // place. folderMade is set only after the folder was made, and finishRequest() removes
            // nothing otherwise.
            r.id = newResultId();
            r.folder = config.workFolder + "/" + r.id;
            makeResultFolder(r.folder);
            r.folderMade = true;
        } catch (const std::exception& e) {
            return refusal(r, 500, withReason(e));
        }
        return std::nullopt;
    }

    Answer tooBig(const RequestState& r) {
        return refusal(r, 413, "envio maior que o limite do serviço (" + std::to_string(config.maxUpload) + " bytes)");
    }

    bool fieldWanted(const RequestState& r, const std::string& key) const {
        // A conference takes a receipt and no "tipo"; a run takes a "tipo" and no receipt.
        if (r.route == Route::Confer) return key == "comprovante" || key == "ativos" || key == "saidas";
        return key == "tipo" || key == "ativos" || key == "saidas";
    }

    static MHD_Result iterate(void* cls, MHD_ValueKind, const char* key, const char* filename, const char*,
                              const char*, const char* data, uint64_t off, size_t size) {
        // The way from the library's C callback to take(). MHD_NO stops the parsing; by then
        // fail() has left the reason in r.failure.
        auto& r = *static_cast<RequestState*>(cls);
        return r.owner->take(r, key ? key : "", filename, data, off, size) ? MHD_YES : MHD_NO;
    }

    bool fail(RequestState& r, int status, const std::string& why) {
        // The first reason stands; later ones are mostly its consequences.
        if (!r.failure) r.failure = refusal(r, status, why);
        return false;
    }

    bool take(RequestState& r, const std::string& key, const char* filename, const char* data, std::uint64_t off,
              std::size_t size) {
        if (!fieldWanted(r, key)) return true;  // other fields are read past, never kept
        if (key == "tipo") {
            // off is the piece's position within its own field, so a 0 when bytes are already held
            // means a second field of the same name. The files below are tested the same way.
            if (off == 0 && !r.kind.empty()) return fail(r, 400, "o campo \"tipo\" veio mais de uma vez");
            r.kindSeen = true;
            // Appended, because even a short value may arrive in more than one piece; the limit
            // below is checked after each.
            r.kind.append(data, size);
            if (r.kind.size() > 64) return fail(r, 400, "o campo \"tipo\" é longo demais");
            return true;
        }
        Upload& u = key == "ativos" ? r.active : key == "saidas" ? r.exits : r.receipt;
        if (off == 0 && u.size > 0) return fail(r, 400, "o campo \"" + key + "\" veio mais de uma vez");
        if (!u.present) {
            u.present = true;
            u.clientName = filename ? filename : "";
            if (key != "comprovante") {
                u.path = r.folder + "/" + key + ".dbf";
                // The path is built from the field's name and never from the client's. O_EXCL
                // makes the open fail if the file is already there, and 0600 leaves it to the
                // server's own user.
                u.fd = ::open(u.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
                if (u.fd < 0)
                    return fail(r, 500, "não foi possível gravar o " + uploadLabel(key) + " recebido: "
                                            + cp1252ToUtf8(platform::systemErrorText(errno)));
            }
        }
        // Comes after the block above so that an empty file still counts as present, and endPost()
        // can say that it is empty.
        if (size == 0) return true;
        if (key == "comprovante") {
            // One byte past the largest receipt is enough to refuse it.
            const std::size_t room = listing::kMostReceiptBytes + 1 - std::min(u.memory.size(), listing::kMostReceiptBytes + 1);
            u.memory.append(data, std::min(room, size));
            // size counts all the bytes sent, while memory stops at kMostReceiptBytes + 1: a
            // receipt over the limit can still be told by its length without being held whole.
            u.size += size;
            return true;
        }
        // Reserved before writing, so the bytes on disk do not run ahead of the budget. r.reserved
        // also goes up before the write, and a write that fails still has its bytes given back.
        if (!disk.reserve(size)) return fail(r, 503, "a pasta de trabalho do serviço está cheia; tente de novo mais tarde");
        r.reserved += size;
        for (std::size_t done = 0; done < size;) {
            // write() may take less than it was given: of 65536 bytes it may take 40000, and the
            // next turn asks for the other 25536. After EINTR nothing was written and the same
            // call is made again.
            const ssize_t n = ::write(u.fd, data + done, size - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(r, 500, "não foi possível gravar o " + uploadLabel(key) + " recebido: "
                                        + cp1252ToUtf8(platform::systemErrorText(errno)));
            }
            done += static_cast<std::size_t>(n);
        }
        // Only once the whole piece is on disk, so that hash and size describe the file as
        // written.
        u.hash.update(data, size);
        u.size += size;
        return true;
    }

    // The body is in: what it holds is checked, and the run is handed to a
    // worker. An answer now is a refusal.
    std::optional<Answer> endPost(MHD_Connection* c, RequestState& r) {
        // Destroying the processor also tells whether the body was complete. The pointer is
        // cleared at once, or finishRequest() would destroy it again. r.failure is looked at
        // before wellFormed because a refusal in take() interrupts the parsing too, and its reason
        // is the more exact one.
        const bool wellFormed = MHD_destroy_post_processor(r.post) == MHD_YES;
        r.post = nullptr;
        if (r.failure) return r.failure;
        if (!wellFormed) return refusal(r, 400, "corpo multipart malformado ou incompleto");
        // The files are closed and their digests finished before a worker opens them by path. One
        // that never came has no descriptor and is passed over.
        for (Upload* u : {&r.active, &r.exits}) {
            if (u->fd < 0) continue;
            u->close();
            u->digest = u->hash.finish();
        }
        std::optional<int> kind;
        if (r.route != Route::Confer) {
            if (!r.kindSeen) return refusal(r, 400, "falta o campo \"tipo\"");
            kind = cli::parseKind(r.kind);
            if (!kind) return refusal(r, 400, "tipo de arquivo inválido: '" + platform::pathTextUtf8(r.kind) + "'");
        } else if (!r.receipt.present) {
            return refusal(r, 400, "falta o campo \"comprovante\"");
        }
        // Both files are required for a run and optional for a conference, but one that was sent
        // empty is refused on either route.
        for (const auto& [u, field] : {std::pair{&r.active, "ativos"}, std::pair{&r.exits, "saidas"}}) {
            if (!u->present && r.route != Route::Confer) return refusal(r, 400, std::string("falta o campo \"") + field + "\"");
            if (u->present && u->size == 0)
                return refusal(r, 400, "o " + uploadLabel(field) + " enviado está vazio");
        }
        if (r.receipt.present && r.receipt.size == 0) return refusal(r, 400, "o comprovante enviado está vazio");
        // Asked last, so that no refusal above leaves a run counted as waiting. Another upload may
        // have taken the place since beginPost(). From here the job has to reach the pool, because
        // only a worker calls start() and end().
        if (!admission.admit()) return refusal(r, 503, "o serviço está ocupado; tente de novo em instantes");

        r.suspended = true;
        // Suspended before the job is posted; a quick worker could otherwise resume the connection
        // before it was suspended.
        MHD_suspend_connection(c);
        if (r.route == Route::Confer) {
            // The job refers to the request and the connection, which stay alive while suspended.
            // ready is written before the resume, and the resume has to stay the last statement:
            // after it the HTTP thread may send the answer and delete r.
            pool.post([this, c, &r] {
                r.ready = confer(r);
                MHD_resume_connection(c);
            });
        } else {
            // Copied into the job, as kind is gone by the time the worker runs.
            const int k = *kind;
            pool.post([this, c, &r, k] {
                r.ready = validate(r, k);
                MHD_resume_connection(c);
            });
        }
        // No answer yet: the library calls onAccess() again after the resume, and it finds ready
        // set.
        return std::nullopt;
    }

    // ------------------------------------------------------------ runs

    static platform::FilePath shownPath(const std::string& safeName, const std::string& file) {
        // text is the name reports show, in Windows-1252, and native the file that is opened. Held
        // apart, the client's name can be shown without being used as a path.
        platform::FilePath p;
        p.text = platform::pathTextCp1252(safeName);
        p.native = file;
        return p;
    }

    // Called when the run is over, whether it succeeded or threw, so the uploads' bytes are back
    // in the budget before outputs are counted. Zeroing r.reserved keeps finishRequest() from
    // releasing them again.
    void dropUploads(RequestState& r) {
        for (Upload* u : {&r.active, &r.exits})
            if (!u->path.empty()) ::unlink(u->path.c_str());
        disk.release(r.reserved);
        r.reserved = 0;
    }

    // Runs on a worker thread: it makes the outputs, drops the uploads, reads the summary back,
    // writes the page, stores the result and builds the answer. A return before the result is
    // stored leaves r.kept false, so finishRequest() removes the folder and no half-made result
    // can be found.
    Answer validate(RequestState& r, int kind) {
        const auto begun = Clock::now();
        const std::string activeName = safeUploadName(r.active.clientName, "ativos.dbf");
        const std::string exitsName = safeUploadName(r.exits.clientName, "saidas.dbf");
        submission::Request q;
        q.input.kind = kind;
        q.input.activePath = shownPath(activeName, r.active.path);
        q.input.exitsPath = shownPath(exitsName, r.exits.path);
        // The size and digest gathered while the upload streamed in go along with the name it is
        // shown by.
        q.input.activeKnown = validation::KnownInput{platform::FilePath::fromUtf8(activeName), r.active.size, r.active.digest};
        q.input.exitsKnown = validation::KnownInput{platform::FilePath::fromUtf8(exitsName), r.exits.size, r.exits.digest};
        q.env.catalogFolder = platform::FilePath::fromUtf8(config.catalogFolder);
        q.env.formats = &config.formats;
        q.env.clock = &clock;
        // These names have to match those outputFile() serves; the summary is also read back
        // below.
        q.listing = submission::Output::file(r.folder + "/ocorrencias.csv");
        q.report = submission::Output::file(r.folder + "/relatorio.txt");
        q.summary = submission::Output::file(r.folder + "/resumo.json");
        q.receipt = submission::Output::file(r.folder + "/comprovante.json");

        auto stored = std::make_shared<Stored>();
        submission::Result res;
        try {
            res = submission::runSubmission(q);
        } catch (const std::exception& e) {
            dropUploads(r);
            return refusal(r, 500, withReason(e));
        }
        dropUploads(r);
        // Failed writes come back in the result instead of as an exception. The first one is
        // reported, its text turned from Windows-1252 into UTF-8.
        if (!res.failures.empty()) {
            const auto& f = res.failures.front();
            std::string why = "não foi possível gravar o resultado: " + cp1252ToUtf8(f.text);
            if (!f.reason.empty()) why += ": " + cp1252ToUtf8(f.reason);
            return refusal(r, 500, why);
        }
        std::string summary;
        {
            std::ifstream in(r.folder + "/resumo.json", std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            summary = text.str();
            // A file that could not be opened has its fail bit set without the end-of-file bit and
            // is refused here. An empty one gets past and is caught by the missing brace below.
            if (!in.good() && !in.eof()) return refusal(r, 500, "não foi possível ler o resumo da crítica");
        }
        const auto close = summary.rfind('}');
        if (close == std::string::npos) return refusal(r, 500, "o resumo da crítica está incompleto");

        stored->id = r.id;
        stored->folder = r.folder;
        // Needs both: that the run withheld no receipt, and that the file is there.
        stored->hasReceipt = res.receiptWithheld.empty() && ::access((r.folder + "/comprovante.json").c_str(), F_OK) == 0;
        try {
            const web::ResultView view{r.id, &res, activeName, exitsName, stored->hasReceipt};
            platform::writeWholeFile(r.folder + "/pagina.html", web::resultPage(view));
        } catch (const std::exception& e) {
            return refusal(r, 500, "não foi possível gravar a página do resultado: " + withReason(e));
        }
        // Measured once the page is written and the uploads are gone, so that sweep() later gives
        // back what was counted. add() may pass the ceiling, as the files exist already; full()
        // then makes beginPost() refuse new uploads.
        stored->bytes = folderBytes(r.folder);
        disk.add(stored->bytes);
        stored->expires = Clock::now() + config.keepFor;
        {
            std::lock_guard lock(storeMutex);
            // The entry is filled in before this, since find() may hand it to another request at
            // once. r.kept then passes the folder to the store, and finishRequest() leaves it
            // alone.
            store[r.id] = stored;
        }
        r.kept = true;
        const double seconds = std::chrono::duration<double>(Clock::now() - begun).count();
        // Only runs whose result was stored arrive here; one that ended in a 500 above is counted
        // by send() as a refusal. The two record counts are added in 64 bits.
        metrics.runEnded(res.status, std::int64_t{res.outcome.active.records} + res.outcome.exits.records, seconds);

        if (r.route == Route::Form) {
            Answer a;
            // 303 has the browser fetch the result page with GET, so reloading that page does not
            // send the files again.
            a.status = 303;
            a.type = "text/plain; charset=utf-8";
            a.headers.emplace_back("Location", "/resultados/" + r.id);
            return a;
        }
        const std::string api = "/api/v1/criticas/" + r.id + "/";
        listing::JsonWriter links(true);
        links.beginObject();
        links.key("pagina").string("/resultados/" + r.id);
        links.key("relatorio").string(api + "relatorio.txt");
        links.key("ocorrencias").string(api + "ocorrencias.csv");
        links.key("resumo").string(api + "resumo.json");
        links.key("comprovante");
        stored->hasReceipt ? links.string(api + "comprovante.json") : links.null();
        links.endObject();
        // The summary's own members first, as --json writes them; the two of
        // the service after, at the summary's indentation.
        std::string linksText = links.str();
        // Indents the lines of links after its first by two blanks. With a newline at position 1
        // the blanks go in at 2, and at += 3 resumes the search at 4, past them.
        for (std::size_t at = 0; (at = linksText.find('\n', at)) != std::string::npos; at += 3) linksText.insert(at + 1, "  ");
        // The summary is reopened by cutting its last brace and the blanks before it, so that a
        // comma and two more members can follow. This counts on the summary being an object with
        // at least one member of its own.
        std::string body = summary.substr(0, close);
        while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
        body += ",\n  \"identificador\": \"" + r.id + "\",\n  \"links\": " + linksText + "\n}\n";
        Answer a;
        a.status = 201;
        a.body = std::move(body);
        a.headers.emplace_back("Location", api + "resumo.json");
        return a;
    }

    // Runs on a worker as validate() does but stores nothing: r.kept stays false and the folder
    // goes with the request. A receipt that does not agree is still answered with 200; the verdict
    // is in "confere".
    Answer confer(RequestState& r) {
        submission::ConferenceRequest q;
        const std::string receiptName = safeUploadName(r.receipt.clientName, "comprovante.json");
        // take() held the receipt in memory and wrote no file at this path, so its bytes are
        // passed beside the name.
        q.receipt = shownPath(receiptName, r.folder + "/comprovante.json");
        q.receiptBytes = r.receipt.memory;
        const auto given = [&](Upload& u, const char* fallback, const char* file, platform::FilePath& path,
                               std::optional<validation::KnownInput>& known) {
            if (!u.present) {
                // Left out: a blank text, and a file of the server's that does
                // not exist, never the receipt's own name for it.
                path.text.clear();
                path.native = r.folder + "/" + file;
                return;
            }
            const std::string name = safeUploadName(u.clientName, fallback);
            path = shownPath(name, u.path);
            known = validation::KnownInput{platform::FilePath::fromUtf8(name), u.size, u.digest};
        };
        given(r.active, "ativos.dbf", "ativos.dbf", q.active, q.activeKnown);
        given(r.exits, "saidas.dbf", "saidas.dbf", q.exits, q.exitsKnown);
        q.catalogFolder = platform::FilePath::fromUtf8(config.catalogFolder);
        q.formats = &config.formats;

        submission::Conference k;
        try {
            k = submission::checkReceipt(q);
        } catch (const std::exception& e) {
            dropUploads(r);
            return refusal(r, 500, withReason(e));
        }
        dropUploads(r);
        using State = submission::Conference::State;
        // Refused, Unreadable and Stopped answer with an error and are not counted as conferences.
        // NoVerdict and Checked share the answer below, NoVerdict with an "erro" member added.
        switch (k.state) {
        case State::Refused: return refusal(r, 400, "comprovante recusado: " + platform::pathTextUtf8(k.error));
        case State::Unreadable: {
            std::string why = "não foi possível conferir: " + cp1252ToUtf8(k.error);
            if (!k.reason.empty()) why += ": " + cp1252ToUtf8(k.reason);
            return refusal(r, 500, why);
        }
        case State::Stopped: return refusal(r, 503, "o serviço está parando; tente de novo em instantes");
        case State::NoVerdict:
        case State::Checked: break;
        }
        const bool same = k.same();
        metrics.conferenceEnded(same);
        listing::JsonWriter w(true);
        w.beginObject();
        w.key("confere").boolean(same);
        if (k.state == State::NoVerdict) w.key("erro").string("não foi possível conferir: " + k.error);
        w.key("areas").beginArray();
        for (const auto& a : k.areas) {
            w.beginObject();
            w.key("titulo").string(a.title);
            // An area is equal when it lists no differences; it then shows its own text instead of
            // DIFERENTE.
            w.key("igual").boolean(a.differences.empty());
            w.key("texto").string(a.differences.empty() ? a.sameText : "DIFERENTE");
            w.key("diferencas").beginArray();
            for (const auto& d : a.differences) w.string(d);
            w.endArray();
            w.endObject();
        }
        w.endArray();
        w.endObject();
        Answer a;
        a.body = w.str() + "\n";
        return a;
    }

    // ------------------------------------------------------------ callbacks

    static MHD_Result access(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                             const char* data, size_t* size, void** reqCls) {
        return static_cast<Impl*>(cls)->onAccess(c, url, method, data, size, reqCls);
    }

    ConnState* connOf(MHD_Connection* c) {
        // The ConnState that notify() left in the connection's socket context, or null, which
        // callers test for.
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<ConnState*>(info->socket_context) : nullptr;
    }

    // The library calls this several times for a request: first with the headers, when *reqCls is
    // null, then with pieces of the body, and with no bytes at its end. A resumed connection comes
    // through here too. Setting *size to 0 tells the library that the piece was taken.
    MHD_Result onAccess(MHD_Connection* c, const char* url, const char* method, const char* data, size_t* size,
                        void** reqCls) {
        auto* r = static_cast<RequestState*>(*reqCls);
        if (!r) {
            // Held through *reqCls between calls and deleted by finishRequest().
            r = new RequestState;
            *reqCls = r;
            liveRequests.fetch_add(1);
            metrics.request();
            r->method = method;
            r->path = url;
            r->conn = connOf(c);
            r->owner = this;
            const bool post = r->method == "POST";
            if (r->path == "/criticar") r->route = Route::Form;
            else if (r->path == "/api/v1/criticas") r->route = Route::ValidateApi;
            else if (r->path == "/api/v1/conferencias") r->route = Route::Confer;
            {
                std::lock_guard lock(connMutex);
                if (r->conn) {
                    // Only a POST to an upload path is held to the sending rate; other requests
                    // are answered at once and need no clock.
                    r->conn->phase = post && r->route != Route::None ? ConnState::Phase::Body : ConnState::Phase::Busy;
                    r->conn->since = Clock::now();
                    r->conn->windowBytes = 0;
                }
            }
            if (r->route != Route::None) {
                if (!post) {
                    Answer a = jsonError(405, "use POST");
                    a.headers.emplace_back("Allow", "POST");
                    return send(c, *r, std::move(a));
                }
                if (auto refused = beginPost(c, *r)) return send(c, *r, std::move(*refused));
                // With no answer queued, the library goes on to read the body.
                return MHD_YES;
            }
            if (r->method != "GET" && r->method != "HEAD") {
                Answer a = jsonError(405, "método não aceito: " + loggedPath(r->method));
                a.headers.emplace_back("Allow", "GET, HEAD");
                return send(c, *r, std::move(a));
            }
            return send(c, *r, get(r->path));
        }
        // Already answered, so what remains of the body is thrown away; a request gets one answer.
        if (r->answered) {
            *size = 0;
            return MHD_YES;
        }
        // The connection was resumed with a worker's answer. This has to come before the
        // end-of-body step below, which would otherwise run endPost() again on a processor already
        // destroyed.
        if (r->ready) {
            Answer a = std::move(*r->ready);
            r->ready.reset();
            r->suspended = false;
            return send(c, *r, std::move(a));
        }
        bool cut = false;
        {
            std::lock_guard lock(connMutex);
            if (r->conn) {
                cut = r->conn->cut;
                // watch() compares this count with the rate it demands.
                if (*size > 0) r->conn->windowBytes += *size;
            }
        }
        if (cut) {
            // The watchdog answered it: nothing more is read.
            *size = 0;
            return MHD_NO;
        }
        if (*size > 0) {
            // Counts the body as sent, multipart framing included, and before it is parsed, so the
            // cap does not depend on which fields are kept.
            r->received += *size;
            const std::size_t n = *size;
            *size = 0;
            if (r->received > config.maxUpload) {
                // Past the cap with no length announced: stopped here.
                std::lock_guard lock(connMutex);
                if (r->conn && !r->conn->cut) {
                    const Answer a = tooBig(*r);
                    answerAndCut(r->conn->fd, 413, a.body);
                    r->conn->cut = true;
                    r->conn->cutStatus = 413;
                    // Counted here because this answer does not go through send(); finishRequest()
                    // leaves 413 out for the same reason.
                    metrics.refused(413);
                }
                return MHD_NO;
            }
            // A body already refused is read on to its end, kept nowhere, so
            // that the refusal can be answered (the cap and the watchdog
            // bound it).
            if (!r->failure && MHD_post_process(r->post, data, n) != MHD_YES && !r->failure)
                r->failure = refusal(*r, 400, "corpo multipart malformado");
            return MHD_YES;
        }
        {
            std::lock_guard lock(connMutex);
            // The body is in: without this a long run would look to the watchdog like an upload
            // that had stalled.
            if (r->conn) r->conn->phase = ConnState::Phase::Busy;
        }
        if (auto refused = endPost(c, *r)) return send(c, *r, std::move(*refused));
        return MHD_YES;
    }

    static void completed(void* cls, MHD_Connection*, void** reqCls, MHD_RequestTerminationCode) {
        auto* self = static_cast<Impl*>(cls);
        auto* r = static_cast<RequestState*>(*reqCls);
        if (!r) return;
        *reqCls = nullptr;
        self->finishRequest(r);
    }

    void finishRequest(RequestState* r) {
        {
            std::lock_guard lock(connMutex);
            // conns is asked first, since the ConnState may be gone and r->conn must not be read
            // then. A request cut on its socket has no status from send() and takes that of the
            // cut.
            if (r->conn && conns.count(r->conn) && r->conn->cutStatus && !r->answered) {
                r->status = r->conn->cutStatus;
                r->answered = true;
                // 413 was counted in onAccess() at the moment of the cut; 408 and 503 are counted
                // here.
                if (r->status != 413) metrics.refused(r->status);
            }
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - r->started).count();
        // A whole identifier is the key to a result: the log keeps 8 of its
        // digits, in the path too.
        std::string path = r->path, shortId = r->kept ? r->id.substr(0, 8) : std::string("-");
        // The identifier has to fill a whole segment of the path. In "/resultados/" plus 32 digits
        // it starts at 12: the digits from 12 to 19 stay and the 24 from position 20 become "...".
        for (std::size_t at = 0; at + 32 <= path.size(); ++at) {
            if ((at == 0 || path[at - 1] == '/') && isResultId(std::string_view(path).substr(at, 32))
                && (at + 32 == path.size() || path[at + 32] == '/')) {
                shortId = path.substr(at, 8);
                path.replace(at + 8, 24, "...");
            }
        }
        // A dash in place of the status marks a request that ended without an answer.
        log(utcNow() + " " + loggedPath(r->method) + " " + loggedPath(path) + " "
            + (r->answered ? std::to_string(r->status) : std::string("-")) + " " + std::to_string(r->bytesOut) + " "
            + std::to_string(ms) + "ms " + shortId);
        if (r->post) {
            MHD_destroy_post_processor(r->post);
            r->post = nullptr;
        }
        r->active.close();
        r->exits.close();
        // A stored result owns its folder, and sweep() gives its bytes back; in other cases folder
        // and bytes go now. If a worker ran, dropUploads() has already set r->reserved to 0.
        if (!r->kept) {
            disk.release(r->reserved);
            r->reserved = 0;
            if (r->folderMade) removeResultFolder(r->folder);
        }
        delete r;
        // Last, because stop() takes zero to mean that no request needs the server any more.
        liveRequests.fetch_sub(1);
    }

    // Makes a ConnState when a connection opens and frees it when it closes. A connection kept
    // alive carries several requests, which use the same one in turn.
    static void notify(void* cls, MHD_Connection* c, void** socketContext, MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<Impl*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            auto* cs = new ConnState;
            cs->since = Clock::now();
            if (const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD))
                cs->fd = info->connect_fd;
            *socketContext = cs;
            // Filled in before it enters conns, where the watchdog may come upon it at once.
            std::lock_guard lock(self->connMutex);
            self->conns.insert(cs);
        } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            auto* cs = static_cast<ConnState*>(*socketContext);
            if (!cs) return;
            {
                // Under the lock the watchdog shuts sockets down by, so it never
                // touches a descriptor the library has closed.
                std::lock_guard lock(self->connMutex);
                self->conns.erase(cs);
            }
            // Out of conns by now, so neither the watchdog nor stop() can reach it.
            delete cs;
            *socketContext = nullptr;
        }
    }

    // A request's answer is complete: the next one's headers are timed from now.
    void answerDone(MHD_Connection* c) {
        std::lock_guard lock(connMutex);
        if (ConnState* cs = connOf(c)) {
            // A connection left idle after its answer therefore counts as waiting for headers, and
            // watch() closes it after the same time.
            cs->phase = ConnState::Phase::Headers;
            cs->since = Clock::now();
        }
    }

    // ------------------------------------------------------------ watchdog

    void watch() {
        while (tick(std::chrono::milliseconds(250))) {
            const auto now = Clock::now();
            // Held for the whole pass, so that no connection in the set is freed while it is
            // looked at. Sending under it is possible because answerAndCut() does not block.
            std::lock_guard connLock(connMutex);
            for (ConnState* cs : conns) {
                if (cs->cut || cs->fd < 0) continue;
                if (cs->phase == ConnState::Phase::Headers && now - cs->since > kHeaderTime) {
                    // No answer for a request whose headers never came.
                    ::shutdown(cs->fd, SHUT_RDWR);
                    // cutStatus stays 0, since nothing was answered; cut keeps the next pass from
                    // shutting the socket down again.
                    cs->cut = true;
                } else if (cs->phase == ConnState::Phase::Body) {
                    if (now - cs->since >= kBodyWindow) {
                        // Truncated to whole seconds, so the fraction by which a tick comes late
                        // demands no further bytes.
                        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - cs->since).count();
                        if (cs->windowBytes < kLeastBodyRate * static_cast<std::uint64_t>(seconds)) {
                            answerAndCut(cs->fd, 408, slowText());
                            cs->cut = true;
                            cs->cutStatus = 408;
                        } else {
                            // Each window is judged alone: bytes sent quickly at the start do not
                            // make up for a later standstill.
                            cs->since = now;
                            cs->windowBytes = 0;
                        }
                    }
                }
            }
        }
    }

    // Expired results leave the map under the lock and the disk after it, so requests that look up
    // a result do not wait for files to be deleted.
    void sweep() {
        while (tick(std::chrono::milliseconds(500))) {
            std::vector<std::shared_ptr<Stored>> gone;
            {
                std::lock_guard storeLock(storeMutex);
                const auto now = Clock::now();
                for (auto it = store.begin(); it != store.end();) {
                    if (it->second->expires <= now) {
                        gone.push_back(it->second);
                        it = store.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            for (const auto& s : gone) {
                removeResultFolder(s->folder);
                // Given back after the folder is removed; the other way round, new uploads could
                // be let in on space still taken.
                disk.release(s->bytes);
            }
        }
    }
};

namespace {

// The library's own messages, in the server's log. A request the server cut
// itself (answerAndCut) is one the library calls an internal error: its line
// is the request's own.
void libraryLog(void* cls, const char* format, va_list ap) {
    // A longer message is cut to 511 characters.
    char buf[512];
    std::vsnprintf(buf, sizeof buf, format, ap);
    std::string text(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Said in the server's own words (Server::start), with the address.
    if (text.rfind("Failed to bind", 0) == 0) return;
    if (text.find("Application reported internal error") != std::string::npos) return;
    static_cast<Server::Impl*>(cls)->log("qvd-servidor: libmicrohttpd: " + text);
}

void completedThunk(void* cls, MHD_Connection* c, void** reqCls, MHD_RequestTerminationCode code) {
    auto* self = static_cast<Server::Impl*>(cls);
    // Puts the connection back to waiting for headers, after which completed() logs the request
    // and frees it.
    self->answerDone(c);
    Server::Impl::completed(cls, c, reqCls, code);
}

} // namespace

Server::Server(ServerConfig config) : impl_(std::make_unique<Impl>(std::move(config))) {}

Server::~Server() {
    // Does nothing if the server was stopped before or never started. The workers are joined
    // afterwards, when impl_ is destroyed.
    stop();
}

// Opens the socket and starts the library's thread, then the watchdog and the sweeper. Those two
// come last, so a failure to listen throws with no thread left to join.
void Server::start() {
    Impl& s = *impl_;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(s.config.address.port);
    if (inet_pton(AF_INET, s.config.address.host.c_str(), &addr.sin_addr) != 1)
        throw Error(platform::utf8ToCp1252("endereço inválido: " + s.config.address.host));
    // One library thread runs the callbacks, so two calls of onAccess() or finishRequest() never
    // overlap. endPost() can suspend a connection only because MHD_ALLOW_SUSPEND_RESUME is given.
    const unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ERROR_LOG;
    // Cleared so that a failure which sets no system error reads as 0 below and gets an empty
    // reason, not a stale one.
    errno = 0;
    s.daemon = MHD_start_daemon(
        flags, 0, nullptr, nullptr, &Impl::access, &s,
        // First, so that every message of the library's goes to the log.
        MHD_OPTION_EXTERNAL_LOGGER, &libraryLog, &s,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<const sockaddr*>(&addr),
        MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(1000),
        // The library's own limit is one of inactivity; the deadlines are the
        // watchdog's, and this only catches a connection the watchdog missed.
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(60),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<size_t>(256 * 1024),
        MHD_OPTION_NOTIFY_COMPLETED, &completedThunk, &s,
        MHD_OPTION_NOTIFY_CONNECTION, &Impl::notify, &s,
        MHD_OPTION_END);
    if (!s.daemon) {
        const int code = errno;
        // The two reasons a listening socket meets most, in Portuguese.
        const std::string reason = code == EADDRINUSE ? platform::utf8ToCp1252("o endereço já está em uso")
                                 : code == EACCES     ? platform::utf8ToCp1252("sem permissão para ouvir nessa porta")
                                 : code == EADDRNOTAVAIL ? platform::utf8ToCp1252("o endereço não é desta máquina")
                                 : code               ? platform::systemErrorText(code)
                                                      : std::string();
        throw Error(platform::utf8ToCp1252("não foi possível ouvir em " + s.config.address.host + ":"
                                           + std::to_string(s.config.address.port)),
                    reason);
    }
    // With port 0 the system chooses, and this is how port() learns which it was.
    if (const MHD_DaemonInfo* info = MHD_get_daemon_info(s.daemon, MHD_DAEMON_INFO_BIND_PORT))
        s.boundPort = info->port;
    s.watchdog = std::thread([&s] { s.watch(); });
    s.sweeper = std::thread([&s] { s.sweep(); });
}

std::uint16_t Server::port() const { return impl_->boundPort; }

// Works in a fixed order: refuse new uploads, stop listening, cut the uploads still coming in,
// wait for the requests under way, end the two threads, stop the daemon, remove the stored
// results. Called again, or before start(), it returns at once because daemon is null.
void Server::stop() {
    Impl& s = *impl_;
    if (!s.daemon) return;
    s.stopping.store(true);
    MHD_quiesce_daemon(s.daemon);
    {
        // An upload still coming in is no run yet: it is told to come back,
        // not waited for.
        static const std::string kStopping = errorJson("o serviço está parando; tente de novo em instantes");
        std::lock_guard lock(s.connMutex);
        for (ConnState* cs : s.conns)
            if (cs->phase == ConnState::Phase::Body && !cs->cut && cs->fd >= 0) {
                answerAndCut(cs->fd, 503, kStopping);
                cs->cut = true;
                cs->cutStatus = 503;
            }
    }
    // The requests under way get their answers; their runs end first. The
    // watchdog still cuts the slow ones meanwhile.
    while (s.liveRequests.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard lock(s.tickMutex);
        // Set under tickMutex, so that a thread about to wait in tick() cannot miss the
        // notification.
        s.ending = true;
    }
    s.tickCv.notify_all();
    s.watchdog.join();
    s.sweeper.join();
    // No request is left by now, so no worker can still resume a connection of this daemon.
    MHD_stop_daemon(s.daemon);
    s.daemon = nullptr;
    std::lock_guard lock(s.storeMutex);
    // Stored results end with the server: the map from identifiers to folders exists only in
    // memory.
    for (const auto& [id, stored] : s.store) removeResultFolder(stored->folder);
    s.store.clear();
}

} // namespace ledra::server
