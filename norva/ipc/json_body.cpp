#include "norva/ipc/json_body.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstring>
#include <deque>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <sys/mman.h>
#include <unistd.h>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "norva/ipc/limits.hpp"

namespace norva {
namespace {

namespace bj = boost::json;
using boost::system::error_code;

struct BudgetRefused {};

// Every allocation of a parsed value, taken from the budget while held.
// Shared by the value's parts and copies, it lives as long as they do.
class BudgetResource final : public bj::memory_resource {
 public:
  explicit BudgetResource(MemoryBudget& budget) : budget_(budget) {}

 private:
  // What the heap holds for a block of n bytes: its header, its rounding to
  // 16-byte granules and its least block of 32. A value of small blocks
  // (arrays of one element, nested) holds half again what it asks for.
  static std::size_t footprint(std::size_t n, std::size_t align) {
    std::size_t granule = std::max<std::size_t>(align, 16);
    std::size_t held = (n + sizeof(void*) + granule - 1) / granule * granule;
    return std::max<std::size_t>(held, 32);
  }

  void* do_allocate(std::size_t n, std::size_t align) override {
    std::size_t held = footprint(n, align);
    if (!budget_.take(held)) throw BudgetRefused{};
    try {
      return ::operator new(n, std::align_val_t(align));
    } catch (...) {
      budget_.give(held);
      throw;
    }
  }
  void do_deallocate(void* p, std::size_t n, std::size_t align) override {
    ::operator delete(p, std::align_val_t(align));
    budget_.give(footprint(n, align));
  }
  bool do_is_equal(const bj::memory_resource& other) const noexcept override { return this == &other; }

  MemoryBudget& budget_;
};

// Numbers are read from their own text, so every value comes out the same
// to the last bit whatever the pieces.
Json number_from_text(std::string_view text, const bj::storage_ptr& sp) {
  bool integral = text.find_first_of(".eE") == std::string_view::npos;
  const char* first = text.data();
  const char* last = first + text.size();
  if (integral && text.front() == '-') {
    std::int64_t v = 0;
    if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return Json(v, sp);
  } else if (integral) {
    std::uint64_t v = 0;
    if (auto r = std::from_chars(first, last, v); r.ec == std::errc() && r.ptr == last) return Json(v, sp);
  }
  // strtod, never in the user's locale: its decimal point may not be ".".
  // Out of range gives infinity or zero. The text is no C string.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
  std::string copy(text);
  return Json(strtod_l(copy.c_str(), nullptr, c_locale), sp);
}

// The text of a string or key that runs over more than one part, gathered
// once. Appending to a string would double its capacity as it grows and
// copy all of it each time, while the engine still holds the body; here the
// buffer grows in place (a large one is remapped, not copied), and the
// final copy into the value lets go of each part of the buffer as soon as
// it is copied, so the text is held about once throughout. Its capacity is
// charged to the budget while held.
class Gathered {
 public:
  Gathered(bj::storage_ptr sp, MemoryBudget* budget) : sp_(std::move(sp)), budget_(budget) {}
  Gathered(const Gathered&) = delete;
  Gathered& operator=(const Gathered&) = delete;
  ~Gathered() { reset(); }

  bool empty() const { return size_ == 0; }

  void append(bj::string_view part) {
    if (part.empty()) return;
    if (part.size() > capacity_ - size_) grow(size_ + part.size());
    std::memcpy(data_ + size_, part.data(), part.size());
    size_ += part.size();
  }

  bj::string take(bj::string_view last) {
    // The value's pages are untouched until copied into, as the buffer's are
    // let go: the budget counts the text once, in the value.
    held_.clear();
    bj::string out(sp_);
    out.reserve(size_ + last.size());
    constexpr std::size_t kStep = std::size_t{1} << 20;
    for (std::size_t at = 0; at < size_; at += kStep) {
      const std::size_t n = std::min(kStep, size_ - at);
      out.append(bj::string_view(data_ + at, n));
      let_go(at, at + n);
    }
    reset();
    out.append(last);
    return out;
  }

 private:
  void grow(std::size_t needed) {
    std::size_t capacity = std::max({needed, capacity_ + capacity_ / 4, std::size_t{4096}});
    BudgetHold more;
    if (budget_) {
      more = BudgetHold::take(*budget_, capacity - capacity_);
      if (!more) throw BudgetRefused{};
    }
    auto* data = static_cast<char*>(std::realloc(data_, capacity));
    if (!data) throw std::bad_alloc();
    data_ = data;
    capacity_ = capacity;
    held_.push_back(std::move(more));
  }

  // The whole pages of [from, to) go back to the system; the buffer stays
  // ours until it is freed.
  void let_go([[maybe_unused]] std::size_t from, [[maybe_unused]] std::size_t to) {
#ifdef __linux__
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    auto first = (reinterpret_cast<std::uintptr_t>(data_ + from) + page - 1) / page * page;
    auto last = reinterpret_cast<std::uintptr_t>(data_ + to) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
  }

  void reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    held_.clear();
  }

  bj::storage_ptr sp_;
  MemoryBudget* budget_;
  char* data_ = nullptr;
  std::size_t size_ = 0, capacity_ = 0;
  std::vector<BudgetHold> held_;  // the capacity, one hold per growth
};

// An open array's elements, held in blocks that never move until the
// array closes; then moved once into an array of the final size, each block
// let go as soon as it is emptied. An array that grows by appending would
// hold its old and its new storage at each growth, and over-allocate by
// half; this one holds its elements about once throughout. Blocks are
// charged to the budget while held.
class Staged {
 public:
  explicit Staged(MemoryBudget* budget) : budget_(budget) {}
  // Takes over the elements of an array grown long, which is left empty.
  Staged(MemoryBudget* budget, bj::array& from) : budget_(budget) {
    for (Json& element : from) push(std::move(element));
    from = bj::array(from.storage());
  }
  Staged(const Staged&) = delete;
  Staged& operator=(const Staged&) = delete;
  ~Staged() {
    for (std::size_t i = 0; i < std::min(count_, kInline); ++i) first()[i].~Json();
    for (Block& block : blocks_) release(block);
  }

  std::size_t size() const { return count_; }

  Json* push(Json&& value) {
    Json* slot;
    if (count_ < kInline) {
      slot = new (first() + count_) Json(std::move(value));
    } else {
      if (blocks_.empty() || blocks_.back().size == blocks_.back().capacity) add_block();
      Block& block = blocks_.back();
      slot = new (block.data + block.size) Json(std::move(value));
      ++block.size;
    }
    ++count_;
    return slot;
  }

  bj::array take(const bj::storage_ptr& sp) {
    // The array's pages are untouched until moved into, as the blocks go:
    // the budget counts the elements once, in the array.
    for (Block& block : blocks_) block.held.release();
    bj::array out(sp);
    out.reserve(count_);
    for (std::size_t i = 0; i < std::min(count_, kInline); ++i) {
      out.push_back(std::move(first()[i]));
      first()[i].~Json();
    }
    for (Block& block : blocks_) {
      for (std::size_t i = 0; i < block.size; ++i) out.push_back(std::move(block.data[i]));
      release(block);
    }
    blocks_.clear();
    count_ = 0;
    return out;
  }

 private:
  static constexpr std::size_t kInline = 4;                      // elements held in the object itself
  static constexpr std::size_t kFirst = 16;                      // elements in the first block
  static constexpr std::size_t kLargest = std::size_t{1} << 16;  // 1 MiB of elements
  struct Block {
    Json* data;
    std::size_t size, capacity;
    BudgetHold held;
  };

  Json* first() { return reinterpret_cast<Json*>(inline_); }
  static std::size_t bytes(std::size_t capacity) { return capacity * sizeof(Json); }

  void add_block() {
    std::size_t capacity = blocks_.empty() ? kFirst : std::min(2 * blocks_.back().capacity, kLargest);
    BudgetHold held;
    if (budget_) {
      held = BudgetHold::take(*budget_, bytes(capacity));
      if (!held) throw BudgetRefused{};
    }
    void* data = nullptr;
    if (capacity == kLargest) {
      // Mapped apart, so that it goes back to the system when let go.
      data = mmap(nullptr, bytes(capacity), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (data == MAP_FAILED) throw std::bad_alloc();
    } else {
      data = std::malloc(bytes(capacity));
      if (!data) throw std::bad_alloc();
    }
    blocks_.push_back({static_cast<Json*>(data), 0, capacity, std::move(held)});
  }

  static void release(Block& block) {
    for (std::size_t i = 0; i < block.size; ++i) block.data[i].~Json();
    if (block.capacity == kLargest) {
      munmap(block.data, bytes(block.capacity));
    } else {
      std::free(block.data);
    }
    block = {nullptr, 0, 0, {}};
  }

  MemoryBudget* budget_;
  alignas(Json) unsigned char inline_[kInline * sizeof(Json)];
  std::vector<Block> blocks_;
  std::size_t count_ = 0;
};

// Builds the value from the parser's events. Containers still open are kept
// as pointers to the place they will stand: an object is built there, and
// gains no member while a child of it is open, so none moves while it is on
// the stack; an array stands there as null while its elements are staged.
class Builder {
 public:
  static constexpr std::size_t max_object_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_array_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_key_size = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t max_string_size = std::numeric_limits<std::size_t>::max();

  Builder(bj::storage_ptr sp, MemoryBudget* budget, JsonKeyObserver* keys)
      : root(sp),
        sp_(sp),
        budget_(budget),
        keys_(keys),
        open_(bj::polymorphic_allocator<Open>(sp.get())),
        arrays_(bj::polymorphic_allocator<Staged>(sp.get())),
        text_(sp, budget),
        number_(sp) {}

  // What the parse holds beyond the value: the elements of open arrays.
  std::size_t staged() const {
    std::size_t n = 0;
    for (const Staged& a : arrays_) n += a.size();
    return n;
  }
  std::deque<Staged, bj::polymorphic_allocator<Staged>> take_staged() { return std::move(arrays_); }

  Json root;

  bool on_document_begin(error_code&) { return true; }
  bool on_document_end(error_code&) { return true; }
  bool on_array_begin(error_code&) {
    open_.push_back({put(Json(bj::array(sp_))), nullptr});
    return true;
  }
  bool on_array_end(std::size_t, error_code&) {
    if (Staged* staged = open_.back().staged) {
      open_.back().slot->get_array() = staged->take(sp_);
      arrays_.pop_back();
    }
    open_.pop_back();
    return true;
  }
  bool on_object_begin(error_code&) {
    open_.push_back({put(Json(bj::object(sp_))), nullptr});
    if (keys_) keys_->object_begin();
    return true;
  }
  bool on_object_end(std::size_t, error_code&) {
    open_.pop_back();
    if (keys_) keys_->object_end();
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, error_code&) {
    text_.append(s);
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, error_code&) {
    put(text_.empty() ? Json(s, sp_) : Json(text_.take(s)));
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, error_code&) {
    text_.append(s);
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, error_code&) {
    bj::object& object = open_.back().slot->get_object();
    auto key = [&] {
      if (text_.empty()) return object.emplace(s, nullptr);
      bj::string whole = text_.take(s);
      return object.emplace(whole, nullptr);
    }();
    if (keys_) keys_->key(open_.size(), std::string_view(key.first->key()));
    // A repeated key: the later value replaces the earlier.
    slot_ = &key.first->value();
    *slot_ = nullptr;
    return true;
  }
  bool on_number_part(bj::string_view s, error_code&) {
    number_.append(s);
    return true;
  }
  bool on_int64(std::int64_t, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_uint64(std::uint64_t, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_double(double, bj::string_view s, error_code& ec) { return number(s, ec); }
  bool on_bool(bool b, error_code&) {
    put(Json(b, sp_));
    return true;
  }
  bool on_null(error_code&) {
    put(Json(nullptr, sp_));
    return true;
  }
  bool on_comment_part(bj::string_view, error_code&) { return true; }
  bool on_comment(bj::string_view, error_code&) { return true; }

 private:
  bool number(bj::string_view s, error_code& ec) {
    if (!number_.empty()) number_.append(s);
    const bj::string_view text = number_.empty() ? s : bj::string_view(number_);
    Json value = number_from_text(std::string_view(text.data(), text.size()), sp_);
    number_ = bj::string(sp_);
    // No JSON value is infinite: a number too large for a double fails.
    if (value.is_double() && !std::isfinite(value.get_double())) {
      ec = bj::error::exponent_overflow;
      return false;
    }
    put(std::move(value));
    return true;
  }

  Json* put(Json value) {
    if (open_.empty()) {
      root = std::move(value);
      return &root;
    }
    Open& parent = open_.back();
    if (parent.staged) return parent.staged->push(std::move(value));
    if (bj::array* array = parent.slot->if_array()) {
      // A long array is staged from here on: appending would hold its old
      // and new storage at each growth.
      if (array->size() < kStageFrom) {
        array->push_back(std::move(value));
        return &array->back();
      }
      parent.staged = &arrays_.emplace_back(budget_, *array);
      return parent.staged->push(std::move(value));
    }
    *slot_ = std::move(value);
    return slot_;
  }

  bj::storage_ptr sp_;
  MemoryBudget* budget_;
  JsonKeyObserver* keys_;
  // An open container: where it stands, and an array's staged elements
  // once it grew long.
  struct Open {
    Json* slot;
    Staged* staged;
  };
  static constexpr std::size_t kStageFrom = 1024;
  std::vector<Open, bj::polymorphic_allocator<Open>> open_;
  // The staged arrays, innermost last; a deque, so that none moves while
  // elements of it are open containers.
  std::deque<Staged, bj::polymorphic_allocator<Staged>> arrays_;
  Json* slot_ = nullptr;  // where an object's next value goes
  Gathered text_;         // the string or key being read
  bj::string number_;     // the number being read, when it runs over parts
};

bj::parse_options options() {
  bj::parse_options o;
  o.max_depth = kMaxJsonDepth;
  return o;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bj::storage_ptr storage_for(const JsonReadOptions& options) {
  if (!options.budget) return {};
  return bj::make_shared_resource<BudgetResource>(*options.budget);
}

// Values of more parts than this are freed on a thread of their own.
constexpr std::size_t kDisposeAwayParts = std::size_t{1} << 20;

// Whether freeing the value takes long enough to hold up a thread that
// has other work: a look at its first million parts at most.
bool large(const Json& value) {
  constexpr std::size_t kParts = kDisposeAwayParts;
  constexpr std::size_t kTextBytes = std::size_t{16} << 20;
  std::size_t parts = 0, text = 0;
  std::vector<const Json*> left{&value};
  while (!left.empty()) {
    const Json* v = left.back();
    left.pop_back();
    if (++parts > kParts) return true;
    if (const bj::string* s = v->if_string()) {
      if ((text += s->size()) > kTextBytes) return true;
    } else if (const bj::array* a = v->if_array()) {
      if (parts + a->size() > kParts) return true;
      for (const Json& child : *a) left.push_back(&child);
    } else if (const bj::object* o = v->if_object()) {
      if (parts + o->size() > kParts) return true;
      for (const auto& member : *o) left.push_back(&member.value());
    }
  }
  return false;
}

}  // namespace

void dispose_json(Json value) {
  if (large(value)) std::thread([value = std::move(value)] {}).detach();
}

struct JsonBody::State {
  explicit State(const JsonReadOptions& o) : budget(o.budget), sp(storage_for(o)) {
    parser.emplace(options(), sp, o.budget, o.keys);
  }

  MemoryBudget* budget;
  bj::storage_ptr sp;
  std::optional<bj::basic_parser<Builder>> parser;
  std::size_t seen = 0;     // bytes fed, a byte order mark included
  std::size_t written = 0;  // bytes given to the parser
  std::size_t skipped = 0;  // 3 once a byte order mark was skipped
  std::string start;        // the first bytes, until they are known to be no mark
  bool started = false;
  std::string error;

  bool write(std::string_view text, bool more) {
    std::size_t used = 0;
    if (!parser->done()) {
      error_code ec;
      try {
        used = parser->write_some(more, text.data(), text.size(), ec);
      } catch (const BudgetRefused&) {
        return stop(over_budget_message(budget->limit()));
      }
      if (ec == bj::error::too_deep) return stop(json_too_deep_message());
      if (ec) return fail(used, ec.message());
    }
    // After a whole value only whitespace may follow.
    std::size_t extra = text.find_first_not_of(" \t\n\r", used);
    if (extra != std::string_view::npos) {
      return fail(extra, error_code(bj::error::extra_data).message());
    }
    written += text.size();
    return true;
  }

  bool fail(std::size_t at, const std::string& reason) {
    return stop("JSON parse error at byte " + std::to_string(skipped + written + at) + ": " + reason);
  }

  // Ends the parse: what it built is let go at once.
  bool stop(std::string reason) {
    error = std::move(reason);
    Builder& built = parser->handler();
    if (built.staged() > kDisposeAwayParts) {
      // Freed in this order: the value, the staged elements, then the
      // storage they all came from.
      struct Leftovers {
        bj::storage_ptr sp;
        std::deque<Staged, bj::polymorphic_allocator<Staged>> staged;
        Json root;
      };
      std::thread([left = std::unique_ptr<Leftovers>(new Leftovers{sp, built.take_staged(), std::move(built.root)})] {}).detach();
    } else {
      dispose_json(std::move(built.root));
    }
    parser.reset();
    return false;
  }

  // True while the first bytes may still be a byte order mark.
  bool read_start(std::string_view& piece) {
    while (!started && !piece.empty()) {
      start += piece.front();
      piece.remove_prefix(1);
      if (start == kByteOrderMark) {
        skipped = start.size();
        started = true;
      } else if (!kByteOrderMark.starts_with(start)) {
        started = true;
        if (!write(start, true)) return false;
      }
    }
    return true;
  }
};

JsonBody::JsonBody(JsonReadOptions options) : options_(options) {}
JsonBody::~JsonBody() = default;
JsonBody::JsonBody(JsonBody&&) noexcept = default;
JsonBody& JsonBody::operator=(JsonBody&&) noexcept = default;

bool JsonBody::feed(std::span<const std::uint8_t> piece) {
  return feed(std::string_view(reinterpret_cast<const char*>(piece.data()), piece.size()));
}

bool JsonBody::feed(std::string_view piece) {
  // The parser is made with the first piece: a raw or empty body never pays for one.
  if (!state_) state_ = std::make_unique<State>(options_);
  State& s = *state_;
  if (!s.error.empty()) return false;
  s.seen += piece.size();
  if (!s.read_start(piece)) return false;
  return piece.empty() || s.write(piece, true);
}

std::expected<Json, std::string> JsonBody::finish() {
  if (!state_ && !options_.empty_is_object) feed(std::string_view());
  if (!state_) return Json(JsonObject());
  State& s = *state_;
  if (s.error.empty() && s.seen == 0 && options_.empty_is_object) return Json(JsonObject());
  if (s.error.empty() && !s.started) {
    s.started = true;
    s.write(s.start, true);  // a body that ends inside what began as a mark
  }
  if (s.error.empty() && !s.parser->done()) s.write({}, false);
  if (!s.error.empty()) return std::unexpected(s.error);
  Json value = std::move(s.parser->handler().root);
  s.parser.reset();
  return value;
}

std::expected<Json, std::string> parse_json_body(std::string_view text, JsonReadOptions options) {
  JsonBody body(options);
  body.feed(text);
  return body.finish();
}

}  // namespace norva
