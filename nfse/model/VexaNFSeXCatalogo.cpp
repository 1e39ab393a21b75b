#include "VexaNFSeXCatalogo.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>

#include "VexaBase.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaResources.hpp"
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

// Case-folded form used to compare names: plain ASCII upper case (the names and
// keys of the catalogue are ASCII), the library's letter mapping otherwise.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return AnsiUpperCase(s);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
  }
  return out;
}

const std::string& EmptyString() {
  static const std::string empty;
  return empty;
}

}  // namespace

TCatalogoNFSe::TCatalogoNFSe(std::string_view AnsiText) {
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
    std::string_view line = TrimView(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      std::string_view name = TrimView(line.substr(1, line.size() - 2));
      std::string fold = Fold(name);
      if (index_.count(fold) != 0) {
        current = nullptr;
        continue;
      }
      index_.emplace(std::move(fold), static_cast<uint32_t>(sections_.size()));
      sections_.push_back(TSection{std::string(name), {}});
      current = &sections_.back();
      continue;
    }
    if (current == nullptr) continue;
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = TrimView(line.substr(0, eq));
    if (key.empty()) continue;
    std::string fold = Fold(key);
    bool seen = false;
    for (const TKey& k : current->Keys)
      if (k.Fold == fold) {
        seen = true;
        break;
      }
    if (seen) continue;
    current->Keys.push_back(TKey{std::move(fold), std::string(TrimView(line.substr(eq + 1)))});
  }
}

std::shared_ptr<const TCatalogoNFSe> TCatalogoNFSe::Obter(std::string_view AnsiText) {
  // A few texts at most live in one process (the embedded catalogue, an
  // installation's file, test fixtures); the most recently used stay cached.
  struct TEntry {
    size_t Hash;
    std::string Text;
    std::shared_ptr<const TCatalogoNFSe> Index;
  };
  static std::mutex mutex;
  static std::list<TEntry> cache;
  constexpr size_t kMaxEntries = 4;

  const size_t hash = std::hash<std::string_view>{}(AnsiText);
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = cache.begin(); it != cache.end(); ++it) {
      if (it->Hash == hash && it->Text == AnsiText) {
        cache.splice(cache.begin(), cache, it);
        return cache.front().Index;
      }
    }
  }
  // Parsed outside the lock: two threads meeting a new text may both parse it, and
  // the second simply finds the first one's entry afterwards.
  auto parsed = std::make_shared<const TCatalogoNFSe>(AnsiText);
  std::lock_guard<std::mutex> lock(mutex);
  for (auto it = cache.begin(); it != cache.end(); ++it)
    if (it->Hash == hash && it->Text == AnsiText) return it->Index;
  cache.push_front(TEntry{hash, std::string(AnsiText), parsed});
  while (cache.size() > kMaxEntries) cache.pop_back();
  return parsed;
}

const TCatalogoNFSe::TSection* TCatalogoNFSe::FindSection(std::string_view Section) const {
  auto it = index_.find(Fold(TrimView(Section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const std::string* TCatalogoNFSe::FindKey(const TSection& s, std::string_view Ident) {
  const std::string fold = Fold(Ident);
  for (const TKey& k : s.Keys)
    if (k.Fold == fold) return &k.Value;
  return nullptr;
}

bool TCatalogoNFSe::SectionExists(std::string_view Section) const { return FindSection(Section) != nullptr; }

bool TCatalogoNFSe::ValueExists(std::string_view Section, std::string_view Ident) const {
  const TSection* s = FindSection(Section);
  return s != nullptr && FindKey(*s, Ident) != nullptr;
}

std::string TCatalogoNFSe::ReadString(std::string_view Section, std::string_view Ident,
                                      std::string_view Default) const {
  const TSection* s = FindSection(Section);
  if (s == nullptr) return std::string(Default);
  const std::string* v = FindKey(*s, Ident);
  return v == nullptr ? std::string(Default) : *v;
}

std::vector<std::string> TCatalogoNFSe::Sections() const {
  std::vector<std::string> names;
  names.reserve(sections_.size());
  for (const TSection& s : sections_) names.push_back(s.Name);
  return names;
}

std::string TextoCatalogoNFSe(std::string_view TextoAtual, std::string_view IniServicos,
                              std::string_view ResourceName) {
  if (!TextoAtual.empty()) return std::string(TextoAtual);
  const std::string_view arquivo = TrimView(IniServicos);
  if (!arquivo.empty()) {
    std::error_code ec;
    const std::filesystem::path path{std::string(arquivo)};
    if (std::filesystem::is_regular_file(path, ec)) {
      std::ifstream in(path, std::ios::binary);
      std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (!content.empty()) return content;
    }
  }
  return std::string(FindResource(ResourceName));
}

void ResolverMunicipio(const TCatalogoNFSe& Catalogo, int64_t CodigoMunicipio, TLayoutNFSe LayoutNFSe,
                       TMunicipioCatalogo& Result, const TCatalogoLog& Log) {
  const bool PadraoNacional = LayoutNFSe == lnfsPadraoNacionalv1;
  Result.CodIBGE = std::to_string(CodigoMunicipio);
  const std::string& sec = Result.CodIBGE;
  Result.xMunicipio = Catalogo.ReadString(sec, "Nome");
  Result.xUF = Catalogo.ReadString(sec, "UF");
  Result.xProvedor = Catalogo.ReadString(sec, "Provedor");
  const std::string versao = Catalogo.ReadString(sec, "Versao", "1.00");
  bool ok = false;
  Result.Versao = StrToVersaoNFSe(ok, versao);
  if (!ok && Log)
    Log("Versão \"" + versao + "\" do município " + sec + " não reconhecida no catálogo; usada a versão " +
        VersaoNFSeToStr(ve100) + ".");

  if (!Result.xMunicipio.empty() && Result.xProvedor.empty() && !PadraoNacional)
    throw EVexaNFSeException("CodIBGE/Município: [" + sec + "/" + Result.xMunicipio +
                             "] não está associado a nenhum Provedor.");

  Result.Provedor = StrToProvedor(Result.xProvedor);
  if (PadraoNacional) {
    Result.xProvedor = "PadraoNacional";
    Result.Versao = ve100;
    Result.Provedor = proPadraoNacional;
  }
  if (Result.Provedor == proNenhum)
    throw EVexaNFSeException("Código do Município [" + sec + "] não Encontrado.");
}

const std::array<std::string_view, kNumEnderecosCatalogo>& SufixosEnderecoCatalogo() {
  static constexpr std::array<std::string_view, kNumEnderecosCatalogo> sufixos = {
      "Recepcionar",         "ConsultarSituacao",
      "ConsultarLote",       "ConsultarNFSeRps",
      "ConsultarNFSe",       "ConsultarNFSePorFaixa",
      "ConsultarNFSeServicoPrestado", "ConsultarNFSeServicoTomado",
      "ConsultarNFSePorChave", "ConsultarLinkNFSe",
      "CancelarNFSe",        "GerarNFSe",
      "RecepcionarSincrono", "SubstituirNFSe",
      "AbrirSessao",         "FecharSessao",
      "TesteEnvio",          "GerarToken",
      "EnviarEvento",        "ConsultarEvento",
      "ConsultarDFe",        "ConsultarParam",
      "ConsultarSeqRps",     "ObterDANFSE",
  };
  return sufixos;
}

const std::string& TEnderecosAmbiente::Get(std::string_view Sufixo) const {
  const auto& sufixos = SufixosEnderecoCatalogo();
  for (size_t i = 0; i < sufixos.size(); ++i)
    if (SameText(sufixos[i], Sufixo)) return Endereco[i];
  return EmptyString();
}

namespace {

// Every address of one environment ("Pro" or "Hom") from Section: an absent
// operation key takes the reception address; a key present but empty stays empty.
void LerEnderecos(const TCatalogoNFSe& c, std::string_view Section, const std::string& Prefixo,
                  TEnderecosAmbiente& e) {
  const auto& sufixos = SufixosEnderecoCatalogo();
  e.Endereco[0] = c.ReadString(Section, Prefixo + std::string(sufixos[0]));
  for (size_t i = 1; i < sufixos.size(); ++i)
    e.Endereco[i] = c.ReadString(Section, Prefixo + std::string(sufixos[i]), e.Endereco[0]);
}

void LerAmbiente(const TCatalogoNFSe& c, std::string_view M, std::string_view P, const std::string& Prefixo,
                 bool PadraoNacional, TEnderecosAmbiente& e) {
  LerEnderecos(c, M, Prefixo, e);
  e.LinkURL = c.ReadString(M, Prefixo + "LinkURL");
  e.XMLNameSpace = c.ReadString(M, Prefixo + "XMLNameSpace");
  e.NameSpace = c.ReadString(M, Prefixo + "NameSpace");
  e.SoapAction = c.ReadString(M, Prefixo + "SoapAction");

  if (e.Endereco[0].empty() || PadraoNacional) LerEnderecos(c, P, Prefixo, e);
  if (e.LinkURL.empty() || PadraoNacional) e.LinkURL = c.ReadString(P, Prefixo + "LinkURL");
  if (e.XMLNameSpace.empty()) e.XMLNameSpace = c.ReadString(P, Prefixo + "XMLNameSpace");
  if (e.NameSpace.empty()) e.NameSpace = c.ReadString(P, Prefixo + "NameSpace");
  if (e.SoapAction.empty()) e.SoapAction = c.ReadString(P, Prefixo + "SoapAction");
}

}  // namespace

TServicosCatalogo LerServicosCatalogo(const TCatalogoNFSe& Catalogo, std::string_view CodIBGE,
                                      std::string_view xProvedor, TnfseProvedor Provedor) {
  TServicosCatalogo r;
  const bool nacional = Provedor == proPadraoNacional;
  LerAmbiente(Catalogo, CodIBGE, xProvedor, "Pro", nacional, r.Producao);
  LerAmbiente(Catalogo, CodIBGE, xProvedor, "Hom", nacional, r.Homologacao);
  r.Params = Catalogo.ReadString(CodIBGE, "Params");
  if (r.Params.empty()) r.Params = Catalogo.ReadString(xProvedor, "Params");
  return r;
}

}  // namespace vexa
