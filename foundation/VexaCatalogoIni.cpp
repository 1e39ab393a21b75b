#include "VexaCatalogoIni.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <list>
#include <mutex>

#include "VexaBase.hpp"
#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// A trimmed line that opens a section: "[name]".
bool EhCabecalho(std::string_view Linha) { return Linha.size() >= 2 && Linha.front() == '[' && Linha.back() == ']'; }

// Whether some line of the text opens a section (the bytes of a catalogue have one).
bool TemSecao(std::string_view Texto) {
  while (!Texto.empty()) {
    const size_t fim = Texto.find_first_of("\r\n");
    if (EhCabecalho(TrimView(Texto.substr(0, fim)))) return true;
    Texto.remove_prefix(fim == std::string_view::npos ? Texto.size() : fim + 1);
  }
  return false;
}

[[noreturn]] void CatalogoInutilizavel(const std::string& Caminho, const std::string& Causa) {
  throw EVexaDFeException("Não foi possível usar o catálogo da instalação " + Caminho + ": " + Causa +
                          ". Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.");
}

// An installation's catalogue file, open for reading while the object lives; not Aberto
// when the name is empty or no such file exists. Only an absent file lets the embedded
// catalogue serve: one that exists but cannot be used raises, naming the cause.
class TArquivoCatalogo {
public:
  explicit TArquivoCatalogo(std::string_view Arquivo) : FCaminho(TrimView(Arquivo)), FArquivo(FCaminho, true) {
    if (FArquivo.Fd < 0) {
      // Absent (no name, or no such file): not Aberto. A link to nowhere is no absence.
      struct stat link {};
      if (FArquivo.Erro != ENOENT) CatalogoInutilizavel(FCaminho, MotivoDoErroDoSistema(FArquivo.Erro));
      if (!FCaminho.empty() && ::lstat(FCaminho.c_str(), &link) == 0)
        CatalogoInutilizavel(FCaminho, "é um link simbólico que leva a um arquivo que não existe");
      return;
    }
    if (FArquivo.Erro == EISDIR) CatalogoInutilizavel(FCaminho, "é uma pasta, não um arquivo");
    if (FArquivo.Erro != 0) CatalogoInutilizavel(FCaminho, MotivoDoErroDoSistema(FArquivo.Erro));
    if (!S_ISREG(FArquivo.Stat.st_mode)) CatalogoInutilizavel(FCaminho, "não é um arquivo comum");
    if (FArquivo.Stat.st_size == 0) CatalogoInutilizavel(FCaminho, "o arquivo está vazio");
  }

  bool Aberto() const { return FArquivo.Fd >= 0; }
  const std::string& Caminho() const { return FCaminho; }
  const struct stat& Stat() const { return FArquivo.Stat; }

  // The whole file, which has a section heading.
  std::string Ler() {
    std::string r;
    if (!FArquivo.LerTudo(r)) CatalogoInutilizavel(FCaminho, MotivoDoErroDoSistema(FArquivo.Erro));
    if (r.empty()) CatalogoInutilizavel(FCaminho, "o arquivo está vazio");
    if (!TemSecao(r)) CatalogoInutilizavel(FCaminho, "não é um catálogo, não tem nenhuma seção ([nome])");
    return r;
  }

private:
  std::string FCaminho;
  TArquivoAberto FArquivo;
};

// Case-folded form used to compare names: plain ASCII upper case (the names and
// keys of a catalogue are ASCII), the library's letter mapping otherwise.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return AnsiUpperCase(s);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
  }
  return out;
}

// The catalogues parsed in this process, the most recently used first. A few sources
// at most live in one process (the embedded catalogue, an installation's file, a
// caller's lines, test fixtures).
template <class TChave>
class TCacheCatalogos {
public:
  template <class FParse>
  std::shared_ptr<const TCatalogoIni> Obter(const TChave& Chave, size_t Hash, FParse Parse) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (auto r = Procurar(Chave, Hash)) return r;
    }
    // Parsed outside the lock: two threads meeting a new source may both parse it, and
    // the second simply finds the first one's entry afterwards.
    std::shared_ptr<const TCatalogoIni> parsed = Parse();
    if (!parsed) return nullptr;  // nothing to keep
    std::lock_guard<std::mutex> lock(FMutex);
    if (auto r = Procurar(Chave, Hash)) return r;
    FEntradas.push_front(TEntrada{Hash, Chave, parsed});
    while (FEntradas.size() > kMaxEntradas) FEntradas.pop_back();
    return parsed;
  }

private:
  static constexpr size_t kMaxEntradas = 4;
  struct TEntrada {
    size_t Hash;
    TChave Chave;
    std::shared_ptr<const TCatalogoIni> Catalogo;
  };
  std::shared_ptr<const TCatalogoIni> Procurar(const TChave& Chave, size_t Hash) {
    for (auto it = FEntradas.begin(); it != FEntradas.end(); ++it) {
      if (it->Hash == Hash && it->Chave == Chave) {
        FEntradas.splice(FEntradas.begin(), FEntradas, it);
        return FEntradas.front().Catalogo;
      }
    }
    return nullptr;
  }
  std::mutex FMutex;
  std::list<TEntrada> FEntradas;
};

// A source by its identity: a file by path and stat data, an embedded text by its
// address and size (it lives as long as the process).
struct TOrigem {
  std::string Caminho;
  const char* Embutido = nullptr;
  uint64_t Dispositivo = 0, Inode = 0, Tamanho = 0;
  int64_t Modificado = 0, Alterado = 0;
  bool operator==(const TOrigem&) const = default;
};

size_t HashOrigem(const TOrigem& o) {
  size_t h = std::hash<std::string>{}(o.Caminho);
  for (uint64_t v : {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o.Embutido)), o.Dispositivo, o.Inode, o.Tamanho,
                     static_cast<uint64_t>(o.Modificado), static_cast<uint64_t>(o.Alterado)})
    h = h * 1099511628211ull ^ std::hash<uint64_t>{}(v);
  return h;
}

}  // namespace

TCatalogoIni::TCatalogoIni(std::string_view AnsiText) {
  const std::string text = AnsiToNativeString(AnsiText);
  std::string_view rest(text);
  TSection* current = nullptr;  // null before the first section and under a repeated one
  sections_.reserve(AnsiText.size() / 64 + 8);
  while (!rest.empty()) {
    size_t eol = rest.find_first_of("\r\n");
    std::string_view raw = rest.substr(0, eol);
    if (eol == std::string_view::npos) {
      rest = {};
    } else {
      size_t next = eol + 1;
      if (rest[eol] == '\r' && next < rest.size() && rest[next] == '\n') ++next;
      rest.remove_prefix(next);
    }
    AdicionarLinha(raw, current);
  }
}

TCatalogoIni::TCatalogoIni(const std::vector<std::string>& Linhas) {
  TSection* current = nullptr;
  sections_.reserve(Linhas.size() / 8 + 8);
  for (const std::string& l : Linhas) AdicionarLinha(l, current);
}

void TCatalogoIni::AdicionarLinha(std::string_view Linha, TSection*& current) {
  std::string_view line = TrimView(Linha);
  if (line.empty() || line.front() == ';') return;
  if (EhCabecalho(line)) {
    std::string_view name = TrimView(line.substr(1, line.size() - 2));
    std::string fold = Fold(name);
    if (index_.count(fold) != 0) {
      current = nullptr;
      return;
    }
    index_.emplace(std::move(fold), static_cast<uint32_t>(sections_.size()));
    sections_.push_back(TSection{std::string(name), {}});
    current = &sections_.back();
    return;
  }
  if (current == nullptr) return;
  size_t eq = line.find('=');
  if (eq == std::string_view::npos) return;
  std::string_view key = TrimView(line.substr(0, eq));
  if (key.empty()) return;
  std::string fold = Fold(key);
  for (const TKey& k : current->Keys)
    if (k.Fold == fold) return;
  current->Keys.push_back(TKey{std::string(key), std::move(fold), std::string(TrimView(line.substr(eq + 1)))});
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::Obter(std::string_view AnsiText) {
  static TCacheCatalogos<std::string> cache;
  return cache.Obter(std::string(AnsiText), std::hash<std::string_view>{}(AnsiText),
                     [&] { return std::make_shared<const TCatalogoIni>(AnsiText); });
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::ObterDasLinhas(const std::vector<std::string>& Linhas) {
  static TCacheCatalogos<std::vector<std::string>> cache;
  size_t h = Linhas.size();
  for (const std::string& l : Linhas) h = h * 1099511628211ull ^ std::hash<std::string>{}(l);
  return cache.Obter(Linhas, h, [&] { return std::make_shared<const TCatalogoIni>(Linhas); });
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::ObterDaOrigem(std::string_view ArquivoExterno,
                                                                std::string_view TextoEmbutido) {
  static TCacheCatalogos<TOrigem> cache;
  TArquivoCatalogo arquivo(ArquivoExterno);
  if (arquivo.Aberto()) {
    const struct stat& st = arquivo.Stat();
    TOrigem o;
    o.Caminho = arquivo.Caminho();
    o.Dispositivo = static_cast<uint64_t>(st.st_dev);
    o.Inode = static_cast<uint64_t>(st.st_ino);
    o.Tamanho = static_cast<uint64_t>(st.st_size);
    o.Modificado = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    o.Alterado = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return cache.Obter(o, HashOrigem(o), [&] { return std::make_shared<const TCatalogoIni>(arquivo.Ler()); });
  }
  TOrigem o;
  o.Embutido = TextoEmbutido.data();
  o.Tamanho = TextoEmbutido.size();
  return cache.Obter(o, HashOrigem(o), [&] { return std::make_shared<const TCatalogoIni>(TextoEmbutido); });
}

const TCatalogoIni::TSection* TCatalogoIni::FindSection(std::string_view Section) const {
  auto it = index_.find(Fold(TrimView(Section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const std::string* TCatalogoIni::FindKey(const TSection& s, std::string_view Ident) {
  const std::string fold = Fold(Ident);
  for (const TKey& k : s.Keys)
    if (k.Fold == fold) return &k.Value;
  return nullptr;
}

bool TCatalogoIni::SectionExists(std::string_view Section) const { return FindSection(Section) != nullptr; }

bool TCatalogoIni::ValueExists(std::string_view Section, std::string_view Ident) const {
  const TSection* s = FindSection(Section);
  return s != nullptr && FindKey(*s, Ident) != nullptr;
}

std::string TCatalogoIni::ReadString(std::string_view Section, std::string_view Ident,
                                     std::string_view Default) const {
  const TSection* s = FindSection(Section);
  if (s == nullptr) return std::string(Default);
  const std::string* v = FindKey(*s, Ident);
  return v == nullptr ? std::string(Default) : *v;
}

std::vector<std::string> TCatalogoIni::ReadSection(std::string_view Section) const {
  std::vector<std::string> r;
  if (const TSection* s = FindSection(Section)) {
    r.reserve(s->Keys.size());
    for (const TKey& k : s->Keys) r.push_back(k.Name);
  }
  return r;
}

std::vector<std::string> TCatalogoIni::Sections() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const TSection& s : sections_) names.push_back(s.Name);
  return names;
}

std::string LerArquivoCatalogo(std::string_view Arquivo) {
  TArquivoCatalogo arquivo(Arquivo);
  return arquivo.Aberto() ? arquivo.Ler() : std::string();
}

}  // namespace vexa
