#include "VexaCatalogoIni.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <list>
#include <mutex>

#include "VexaBase.hpp"
#include "VexaIniFile.hpp"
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

// Where the first line of Texto ends: its first CR or LF, npos when it has neither. A plain
// look at each byte: find_first_of("\r\n") calls memchr on the two characters for every
// byte, most of a catalogue's load.
size_t FimDaLinha(std::string_view Texto) {
  for (size_t i = 0; i < Texto.size(); ++i)
    if (Texto[i] == '\n' || Texto[i] == '\r') return i;
  return std::string_view::npos;
}

// A trimmed line that opens a section: "[name]".
bool EhCabecalho(std::string_view Linha) { return Linha.size() >= 2 && Linha.front() == '[' && Linha.back() == ']'; }

// Whether some line of the text opens a section (the bytes of a catalogue have one).
bool TemSecao(std::string_view Texto) {
  while (!Texto.empty()) {
    const size_t fim = FimDaLinha(Texto);
    if (EhCabecalho(TrimView(Texto.substr(0, fim)))) return true;
    Texto.remove_prefix(fim == std::string_view::npos ? Texto.size() : fim + 1);
  }
  return false;
}

// How an installation's catalogue file is read and named.
TRegrasArquivoIni RegrasDoCatalogo(const std::string& Caminho, TChaveDesconhecida Desconhecida = nullptr) {
  TRegrasArquivoIni r;
  r.Caminho = Caminho;
  if (Desconhecida) r.Desconhecida = Desconhecida;
  r.Nome = "catálogo da instalação";
  r.Conselho = "Corrija o arquivo, ou apague-o para usar o catálogo embutido no programa.";
  r.ExemploDeSecoes = "[código IBGE] ou [nome do provedor]";
  r.SemSecao = "não é um catálogo, não tem nenhuma seção ([nome])";
  return r;
}

[[noreturn]] void Inutilizavel(const TRegrasArquivoIni& Regras, const std::string& Causa) {
  throw EVexaDFeException("Não foi possível usar o " + Regras.Nome + " " + Regras.Caminho + ": " + Causa + ". " +
                          Regras.Conselho);
}

[[noreturn]] void CatalogoInutilizavel(const std::string& Caminho, const std::string& Causa) {
  Inutilizavel(RegrasDoCatalogo(Caminho), Causa);
}

// Why a file past kTamanhoMaximoArquivoIni is refused: its size (ATamanho, or -1 when it
// grew past the limit as it was read), and the limit of AOQue ("um catálogo").
std::string CausaGrandeDemais(int64_t ATamanho, const std::string& AOQue, const std::string& AComparacao) {
  const std::string limite = std::to_string(kTamanhoMaximoArquivoIni);
  return "o arquivo tem " + (ATamanho < 0 ? "mais de " + limite : std::to_string(ATamanho)) + " bytes, e " + AOQue +
         " tem no máximo " + limite + " (16 MB" + AComparacao + ")";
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

  // The whole file, not empty, of kTamanhoMaximoCatalogo bytes at most: a larger one is
  // refused before it is read (or, growing, as soon as it passes the limit).
  std::string Ler() {
    if (static_cast<uint64_t>(FArquivo.Stat.st_size) > kTamanhoMaximoCatalogo) GrandeDemais(FArquivo.Stat.st_size);
    std::string r;
    if (!FArquivo.LerTudo(r, kTamanhoMaximoCatalogo)) {
      if (FArquivo.Erro == EFBIG) GrandeDemais(-1);
      CatalogoInutilizavel(FCaminho, MotivoDoErroDoSistema(FArquivo.Erro));
    }
    if (r.empty()) CatalogoInutilizavel(FCaminho, "o arquivo está vazio");
    return r;
  }

private:
  [[noreturn]] void GrandeDemais(int64_t ATamanho) const {
    CatalogoInutilizavel(FCaminho, CausaGrandeDemais(ATamanho, "um catálogo",
                                                     "; o embutido no programa, com todos os municípios, tem cerca "
                                                     "de 400 KB"));
  }

  std::string FCaminho;
  TArquivoAberto FArquivo;
};

// Case-folded form used to compare names: plain ASCII upper case (the names and keys of
// a catalogue are ASCII), the library's letter mapping otherwise.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 0x80) return AnsiUpperCase(s);
    if (u >= 'a' && u <= 'z') c = static_cast<char>(u - 32);
  }
  return out;
}

// A line of a text (trimmed) as a message quotes it: at most 60 characters, control
// characters as blanks.
std::string Citar(std::string_view Linha) {
  std::string r = "\"";
  size_t caracteres = 0, i = 0;
  for (; i < Linha.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(Linha[i]);
    if ((c & 0xC0) != 0x80 && ++caracteres > 60) break;
    r += c < 32 || c == 127 ? ' ' : static_cast<char>(c);
  }
  return r + (i < Linha.size() ? "…\"" : "\"");
}

// The number of the line (from 1) that holds byte APos of Texto, lines ending at CR, LF or CRLF.
uint32_t LinhaDe(std::string_view Texto, size_t APos) {
  uint32_t linha = 1;
  for (size_t i = 0; i < APos && i < Texto.size(); ++i)
    if (Texto[i] == '\n' || (Texto[i] == '\r' && (i + 1 >= Texto.size() || Texto[i + 1] != '\n'))) ++linha;
  return linha;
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
  TChaveDesconhecida Desconhecida = nullptr;
  uint64_t Dispositivo = 0, Inode = 0, Tamanho = 0;
  int64_t Modificado = 0, Alterado = 0;
  bool operator==(const TOrigem&) const = default;
};

size_t HashOrigem(const TOrigem& o) {
  size_t h = std::hash<std::string>{}(o.Caminho);
  for (uint64_t v : {static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o.Embutido)),
                     static_cast<uint64_t>(reinterpret_cast<uintptr_t>(o.Desconhecida)), o.Dispositivo, o.Inode, o.Tamanho,
                     static_cast<uint64_t>(o.Modificado), static_cast<uint64_t>(o.Alterado)})
    h = h * 1099511628211ull ^ std::hash<uint64_t>{}(v);
  return h;
}

}  // namespace

// The state of one reading: the section open (null before the first one and, leniently,
// under a repeated one) and, for an installer's file, how it is read, the line read and
// what was found wrong in it.
struct TCatalogoIni::TLeitura {
  const TRegrasArquivoIni* Regras = nullptr;  // an installer's file: a line that cannot be read is refused
  int64_t Atual = -1;
  bool AtualDesconhecida = false;  // the section open is one the file does not know
  bool SobCabecalhoRecusado = false;  // the lines follow a heading refused: no section is open
  uint32_t Linha = 0;
  std::vector<TFalhaIni>* Falhas = nullptr;
  std::vector<std::string>* Avisos = nullptr;

  TValorIni Tipo(std::string_view ASecao, std::string_view AChave) const {
    if (!AChave.empty() && NomeDeSegredo(AChave)) return TValorIni::Segredo;
    return Regras->TipoDoValor ? Regras->TipoDoValor(ASecao, AChave) : TValorIni::Codigo;
  }
  // The line read cannot be used as written: told with the others at the end.
  void Recusar(const std::string& ACitacao, const std::string& ACausa) const {
    Falhas->push_back(TFalhaIni{Linha, "linha " + std::to_string(Linha) + " (" + ACitacao + "): " + ACausa});
  }
};

namespace {

// A key's line as a message quotes it: its value masked when it is a secret.
std::string CitarChave(std::string_view ALinha, std::string_view AChave, TValorIni ATipo) {
  return ATipo == TValorIni::Segredo ? Citar(std::string(AChave) + "=********") : Citar(ALinha);
}

// Up to this many faulty lines a refusal lists; the rest are counted.
constexpr size_t kFalhasListadas = 50;

// The refusal of a file listing AFalhas (not empty), in the file's order, a line once.
std::string MensagemDasFalhas(const TRegrasArquivoIni& R, std::vector<TFalhaIni> AFalhas) {
  std::stable_sort(AFalhas.begin(), AFalhas.end(),
                   [](const TFalhaIni& a, const TFalhaIni& b) { return a.Linha < b.Linha; });
  std::vector<TFalhaIni> f;
  for (TFalhaIni& x : AFalhas)
    if (f.empty() || x.Linha == 0 || x.Linha != f.back().Linha) f.push_back(std::move(x));
  const std::string inicio = "Não foi possível usar o " + R.Nome + " " + R.Caminho + ": ";
  if (f.size() == 1) return inicio + f[0].Texto + ". " + R.Conselho;
  std::string r = inicio + std::to_string(f.size()) + " linhas não podem ser usadas como estão escritas:";
  const size_t listadas = std::min(f.size(), kFalhasListadas);
  for (size_t i = 0; i < listadas; ++i) r += "\n- " + f[i].Texto + (i + 1 < listadas ? ";" : ".");
  if (listadas < f.size())
    r += "\n- e mais " + std::to_string(f.size() - listadas) + " linhas depois da linha " +
         std::to_string(f[listadas - 1].Linha) + ", que a próxima execução lista.";
  return r + "\n" + R.Conselho;
}

}  // namespace

bool NomeDeSegredo(std::string_view AChave) {
  const std::string f = Fold(AChave);
  for (const char* p : {"SENHA", "PASSWORD", "PASSWD", "SECRET"})
    if (f.find(p) != std::string::npos) return true;
  return f.rfind("CHAVE", 0) == 0;
}

TCatalogoIni::TCatalogoIni(std::string_view Texto) {
  TLeitura l;
  LerTexto(DecodeTextFileBytes(Texto), l);
}

TCatalogoIni::TCatalogoIni(const std::vector<std::string>& Linhas) {
  TLeitura l;
  sections_.reserve(Linhas.size() / 8 + 8);
  for (const std::string& linha : Linhas) {
    ++l.Linha;
    AdicionarLinha(linha, l);
  }
}

void TCatalogoIni::LerTexto(std::string_view Texto, TLeitura& L) {
  sections_.reserve(Texto.size() / 64 + 8);
  while (!Texto.empty()) {
    const size_t eol = FimDaLinha(Texto);
    const std::string_view linha = Texto.substr(0, eol);
    if (eol == std::string_view::npos) {
      Texto = {};
    } else {
      size_t next = eol + 1;
      if (Texto[eol] == '\r' && next < Texto.size() && Texto[next] == '\n') ++next;
      Texto.remove_prefix(next);
    }
    ++L.Linha;
    AdicionarLinha(linha, L);
  }
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::LerArquivoIni(std::string_view Bytes, TRegrasArquivoIni Regras) {
  auto regras = std::make_shared<const TRegrasArquivoIni>(std::move(Regras));
  const TRegrasArquivoIni& R = *regras;
  // What the byte-order mark states; without one, a NUL is a byte of no text (UTF-16
  // without its mark reads as one every second byte).
  std::string texto;
  const bool utf8 = Bytes.substr(0, 3) == "\xEF\xBB\xBF";
  const bool utf16 = Bytes.substr(0, 2) == "\xFF\xFE" || Bytes.substr(0, 2) == "\xFE\xFF";
  if (utf8 || utf16) {
    texto = DecodeTextFileBytes(Bytes);
    if (!R.SemSecao.empty() && !TemSecao(texto)) Inutilizavel(R, R.SemSecao);
    if (utf8 && !IsValidUtf8(texto)) {
      // The first line that is not UTF-8.
      size_t inicio = 0;
      for (;;) {
        size_t fim = texto.find_first_of("\r\n", inicio);
        if (fim == std::string::npos) fim = texto.size();
        if (!IsValidUtf8(std::string_view(texto).substr(inicio, fim - inicio))) break;
        inicio = fim + 1;
      }
      Inutilizavel(R, "linha " + std::to_string(LinhaDe(texto, inicio)) +
                          ": o arquivo começa com a marca de UTF-8 (BOM), mas esta linha tem bytes que não são "
                          "UTF-8; salve o arquivo de novo como UTF-8");
    }
  } else if (!R.SemSecao.empty() && !TemSecao(Bytes)) {
    Inutilizavel(R, R.SemSecao);
  }
  const std::string_view bytesDoTexto = utf8 || utf16 ? std::string_view(texto) : Bytes;
  const size_t nulo = bytesDoTexto.find('\0');
  if (nulo != std::string_view::npos)
    Inutilizavel(R, "linha " + std::to_string(LinhaDe(bytesDoTexto, nulo)) +
                        ": tem um byte nulo (0), que não há num texto: salve o arquivo como Windows-1252 ou UTF-8 "
                        "(um arquivo UTF-16 precisa começar com a sua marca, o BOM)");
  if (!utf8 && !utf16) texto = DecodeTextFileBytes(Bytes);

  std::shared_ptr<TCatalogoIni> r(new TCatalogoIni());
  r->FOrigem = R.Nome + " " + R.Caminho;
  r->FRegras = regras;
  TLeitura l;
  l.Regras = &R;
  l.Falhas = &r->FFalhas;
  l.Avisos = &r->FAvisos;
  r->LerTexto(texto, l);
  return r;
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::DoArquivoIni(std::string_view Bytes, TRegrasArquivoIni Regras) {
  auto r = LerArquivoIni(Bytes, std::move(Regras));
  r->RecusarSeFalhas();
  return r;
}

void TCatalogoIni::RecusarSeFalhas(std::vector<TFalhaIni> AMais) const {
  if (FFalhas.empty() && AMais.empty()) return;
  // A line's own fault first: the value a caller refuses is that of a line read as it is.
  std::vector<TFalhaIni> todas = FFalhas;
  todas.insert(todas.end(), std::make_move_iterator(AMais.begin()), std::make_move_iterator(AMais.end()));
  if (!FRegras) throw EVexaDFeException(todas.front().Texto);
  throw EVexaDFeException(MensagemDasFalhas(*FRegras, std::move(todas)));
}

void TCatalogoIni::AdicionarLinha(std::string_view Linha, TLeitura& L) {
  const std::string_view line = TrimView(Linha);
  if (line.empty() || line.front() == ';') return;
  const bool estrito = L.Regras != nullptr;
  if (EhCabecalho(line)) {
    const std::string_view name = TrimView(line.substr(1, line.size() - 2));
    if (estrito && name.empty()) {
      L.Recusar(Citar(line), "o cabeçalho de seção não tem nome");
      L.Atual = -1;
      L.SobCabecalhoRecusado = true;
      return;
    }
    L.SobCabecalhoRecusado = false;
    std::string fold = Fold(name);
    const auto it = index_.find(fold);
    if (it != index_.end()) {
      if (!estrito) {
        L.Atual = -1;
        return;
      }
      // Its keys are read as the first one's: a key of both is told with its two lines.
      L.Recusar(Citar(line), "a seção [" + std::string(name) + "] aparece de novo (ela começa na linha " +
                                 std::to_string(sections_[it->second].Linha) +
                                 "): cada seção aparece uma vez só; junte as linhas das duas");
      L.Atual = it->second;
      L.AtualDesconhecida = L.Regras->Desconhecida && !L.Regras->Desconhecida(sections_[it->second].Name, {}).empty();
      return;
    }
    L.Atual = static_cast<int64_t>(sections_.size());
    L.AtualDesconhecida = false;
    index_.emplace(std::move(fold), static_cast<uint32_t>(sections_.size()));
    sections_.push_back(TSection{std::string(name), {}, L.Linha, nullptr});
    if (estrito && L.Regras->Desconhecida) {
      const std::string causa = L.Regras->Desconhecida(name, {});
      if (!causa.empty()) {
        L.Recusar(Citar(line), causa);
        L.AtualDesconhecida = true;
      }
    }
    return;
  }
  // The section the line is in, for the lines that are no key (their text is quoted only
  // when no secret can be in it: neither their section's nor a secret's name in the line).
  auto semChave = [&] {
    const std::string secao = L.Atual < 0 ? std::string() : sections_[static_cast<size_t>(L.Atual)].Name;
    return L.Tipo(secao, {}) == TValorIni::Segredo || NomeDeSegredo(line) ? std::string("\"…\"") : Citar(line);
  };
  const size_t eq = line.find('=');
  if (estrito) {
    if (line.front() == '[') {
      // The lines under it are of no section: the heading is what is told.
      L.Recusar(semChave(), "a linha começa com \"[\", mas não é um cabeçalho de seção, que termina em \"]\" e não "
                            "tem mais nada depois dele (" + L.Regras->ExemploDeSecoes + ")");
      L.Atual = -1;
      L.SobCabecalhoRecusado = true;
      return;
    }
    if (eq == std::string_view::npos)
      return L.Recusar(semChave(), "a linha não é um cabeçalho de seção ([nome]), um comentário (começa com \";\") "
                                   "nem uma chave (nome=valor)");
  }
  const std::string_view key = TrimView(line.substr(0, eq == std::string_view::npos ? 0 : eq));
  if (estrito && L.Atual < 0) {
    if (L.SobCabecalhoRecusado) return;
    const std::string citacao = key.empty() ? semChave() : CitarChave(line, key, L.Tipo({}, key));
    return L.Recusar(citacao, "a linha está antes da primeira seção ([nome])");
  }
  if (L.Atual < 0 || eq == std::string_view::npos) return;
  if (key.empty()) {
    if (estrito) L.Recusar(semChave(), "falta o nome da chave antes do \"=\"");
    return;
  }
  // The keys of a section the file does not know are not looked at: the heading is refused.
  if (estrito && L.AtualDesconhecida) return;
  TSection& secao = sections_[static_cast<size_t>(L.Atual)];
  const std::string_view value = TrimView(line.substr(eq + 1));
  std::string fold = Fold(key);
  const TValorIni tipo = estrito ? L.Tipo(secao.Name, key) : TValorIni::Texto;
  if (const TKey* antes = secao.Find(fold)) {
    if (!estrito) return;
    // Which of the two holds a value: the one to keep.
    std::string qual;
    if (antes->Value.empty() && value.empty())
      qual = ", também vazia): apague uma das duas";
    else if (antes->Value.empty())
      qual = ", vazia): deixe esta, que tem o valor, e apague a da linha " + std::to_string(antes->Linha);
    else if (value.empty())
      qual = ", com um valor): apague esta, que está vazia";
    else
      qual = std::string(", com ") + (antes->Value == value ? "o mesmo valor" : "outro valor") +
             "): deixe uma só, a do valor certo";
    return L.Recusar(CitarChave(line, key, tipo), "a chave " + std::string(key) + " aparece de novo na seção [" +
                                                      secao.Name + "] (ela está na linha " +
                                                      std::to_string(antes->Linha) + qual);
  }
  if (estrito) {
    // A key an earlier version read is told, not refused; one the file does not know is refused.
    if (L.Regras->Antiga) {
      const std::string aviso = L.Regras->Antiga(secao.Name, key);
      if (!aviso.empty()) {
        L.Avisos->push_back("linha " + std::to_string(L.Linha) + " (" + CitarChave(line, key, tipo) + "): " + aviso);
        return;
      }
    }
    if (L.Regras->Desconhecida) {
      const std::string causa = L.Regras->Desconhecida(secao.Name, key);
      if (!causa.empty()) return L.Recusar(CitarChave(line, key, tipo), causa);
    }
  }
  // A code, a name or an address has no comment after it: one there is a mistake.
  if (const size_t p = estrito && tipo == TValorIni::Codigo ? InicioDeComentarioNoValor(value) : std::string_view::npos;
      p != std::string_view::npos)
    L.Recusar(Citar(line), "o valor da chave " + std::string(key) + " da seção [" + secao.Name +
                               "] tem um comentário depois dele (" + Citar(value.substr(p)) +
                               "): o \";\" só começa um comentário no começo da linha; ponha o comentário numa "
                               "linha só dele, acima da chave, e deixe nela só o valor (" +
                               Citar(TrimView(value.substr(0, p))) + ")");
  secao.Add(TKey{std::string(key), std::move(fold), std::string(value), L.Linha});
}

namespace {
// Up to this many keys a section is looked through; past it, it has an index.
constexpr size_t kChavesSemIndice = 32;
}  // namespace

const TCatalogoIni::TKey* TCatalogoIni::TSection::Find(const std::string& AFold) const {
  if (Indice) {
    const auto it = Indice->find(AFold);
    return it == Indice->end() ? nullptr : &Keys[it->second];
  }
  for (const TKey& k : Keys)
    if (k.Fold == AFold) return &k;
  return nullptr;
}

void TCatalogoIni::TSection::Add(TKey AKey) {
  if (!Indice && Keys.size() == kChavesSemIndice) {
    Indice = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    for (size_t i = 0; i < Keys.size(); ++i) Indice->emplace(Keys[i].Fold, static_cast<uint32_t>(i));
  }
  if (Indice) Indice->emplace(AKey.Fold, static_cast<uint32_t>(Keys.size()));
  Keys.push_back(std::move(AKey));
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::Obter(std::string_view Texto) {
  static TCacheCatalogos<std::string> cache;
  return cache.Obter(std::string(Texto), std::hash<std::string_view>{}(Texto),
                     [&] { return std::make_shared<const TCatalogoIni>(Texto); });
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::ObterDasLinhas(const std::vector<std::string>& Linhas) {
  static TCacheCatalogos<std::vector<std::string>> cache;
  size_t h = Linhas.size();
  for (const std::string& l : Linhas) h = h * 1099511628211ull ^ std::hash<std::string>{}(l);
  return cache.Obter(Linhas, h, [&] { return std::make_shared<const TCatalogoIni>(Linhas); });
}

std::shared_ptr<const TCatalogoIni> TCatalogoIni::ObterDaOrigem(std::string_view ArquivoExterno,
                                                                std::string_view TextoEmbutido,
                                                                TChaveDesconhecida Desconhecida) {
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
    o.Desconhecida = Desconhecida;
    return cache.Obter(o, HashOrigem(o), [&] {
      return DoArquivoIni(arquivo.Ler(), RegrasDoCatalogo(arquivo.Caminho(), Desconhecida));
    });
  }
  // The embedded text, and the file that would have replaced it (named by the messages).
  TOrigem o;
  o.Caminho = arquivo.Caminho();
  o.Embutido = TextoEmbutido.data();
  o.Tamanho = TextoEmbutido.size();
  return cache.Obter(o, HashOrigem(o), [&] {
    auto r = std::make_shared<TCatalogoIni>(TextoEmbutido);
    r->FOrigem = "catálogo embutido no programa";
    if (!o.Caminho.empty()) r->FOrigem += " (não existe o arquivo " + o.Caminho + ", que o substituiria)";
    return std::shared_ptr<const TCatalogoIni>(std::move(r));
  });
}

const TCatalogoIni::TSection* TCatalogoIni::FindSection(std::string_view Section) const {
  auto it = index_.find(Fold(TrimView(Section)));
  return it == index_.end() ? nullptr : &sections_[it->second];
}

const TCatalogoIni::TKey* TCatalogoIni::FindKey(const TSection& s, std::string_view Ident) {
  return s.Find(Fold(Ident));
}

bool TCatalogoIni::SectionExists(std::string_view Section) const { return FindSection(Section) != nullptr; }

bool TCatalogoIni::ValueExists(std::string_view Section, std::string_view Ident) const {
  const TSection* s = FindSection(Section);
  return s != nullptr && FindKey(*s, Ident) != nullptr;
}

uint32_t TCatalogoIni::LinhaDoValor(std::string_view Section, std::string_view Ident) const {
  const TSection* s = FindSection(Section);
  const TKey* k = s == nullptr ? nullptr : FindKey(*s, Ident);
  return k == nullptr ? 0 : k->Linha;
}

std::string TCatalogoIni::ReadString(std::string_view Section, std::string_view Ident,
                                     std::string_view Default) const {
  const TSection* s = FindSection(Section);
  if (s == nullptr) return std::string(Default);
  const TKey* k = FindKey(*s, Ident);
  return k == nullptr ? std::string(Default) : k->Value;
}

TFalhaIni TCatalogoIni::FalhaDoValor(std::string_view Section, std::string_view Ident, const std::string& Causa) const {
  const TSection* s = FindSection(Section);
  const TKey* k = s == nullptr ? nullptr : FindKey(*s, Ident);
  if (!FRegras || k == nullptr) return TFalhaIni{0, Causa};
  std::vector<TFalhaIni> f;
  TLeitura l;
  l.Regras = FRegras.get();
  l.Linha = k->Linha;
  l.Falhas = &f;
  l.Recusar(CitarChave(k->Name + "=" + k->Value, k->Name, l.Tipo(s->Name, k->Name)), Causa);
  return f.front();
}

void TCatalogoIni::RecusarValor(std::string_view Section, std::string_view Ident, const std::string& Causa) const {
  const TFalhaIni f = FalhaDoValor(Section, Ident, Causa);
  if (!FRegras || f.Linha == 0) throw EVexaDFeException(Causa);
  throw EVexaDFeException(MensagemDasFalhas(*FRegras, {f}));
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

std::string LerArquivoCatalogo(std::string_view Arquivo, TChaveDesconhecida Desconhecida) {
  TArquivoCatalogo arquivo(Arquivo);
  if (!arquivo.Aberto()) return std::string();
  std::string r = arquivo.Ler();
  TCatalogoIni::DoArquivoIni(r, RegrasDoCatalogo(arquivo.Caminho(), Desconhecida));
  return r;
}

bool LerArquivoInstalador(const std::string& ACaminho, const TRegrasArquivoIni& Regras, std::string& AConteudo) {
  TArquivoAberto arquivo(ACaminho, true);  // a FIFO is not waited on
  if (arquivo.Fd < 0 && arquivo.Erro == ENOENT) return false;
  if (arquivo.Erro == EISDIR) Inutilizavel(Regras, "é uma pasta, não um arquivo");
  if (arquivo.Erro != 0) Inutilizavel(Regras, MotivoDoErroDoSistema(arquivo.Erro));
  if (!S_ISREG(arquivo.Stat.st_mode)) Inutilizavel(Regras, "não é um arquivo comum");
  const std::string oQue = "um " + Regras.Nome;
  if (static_cast<uint64_t>(arquivo.Stat.st_size) > kTamanhoMaximoArquivoIni)
    Inutilizavel(Regras, CausaGrandeDemais(arquivo.Stat.st_size, oQue, ""));
  AConteudo.clear();
  if (!arquivo.LerTudo(AConteudo, kTamanhoMaximoArquivoIni)) {
    AConteudo.clear();
    if (arquivo.Erro == EFBIG) Inutilizavel(Regras, CausaGrandeDemais(-1, oQue, ""));
    Inutilizavel(Regras, MotivoDoErroDoSistema(arquivo.Erro));
  }
  return true;
}

}  // namespace vexa
