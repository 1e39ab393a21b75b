#include "VexaDFeXsLibXml2.Schemas.hpp"

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "VexaUtil.FilesIO.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

TSchemaCompilado::~TSchemaCompilado() { xmlSchemaFree(Schema); }

namespace {

struct LiberaXsd {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using XsdPtr = std::unique_ptr<xmlDoc, LiberaXsd>;

constexpr const char* kXsdNs = "http://www.w3.org/2001/XMLSchema";

bool EhXsd(const xmlNode* n, const char* nome) {
  return n && n->type == XML_ELEMENT_NODE && n->ns && xmlStrEqual(n->ns->href, BAD_CAST kXsdNs) &&
         xmlStrEqual(n->name, BAD_CAST nome);
}

std::string Atributo(const xmlNode* n, const char* nome) {
  xmlChar* v = xmlGetProp(n, BAD_CAST nome);
  std::string r = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return r;
}

bool TemAtributo(const xmlNode* n, const char* nome) { return xmlHasProp(n, BAD_CAST nome) != nullptr; }

// ---- The files a compiled schema was made of

// A file as stat saw it: a file rewritten, replaced, removed or put back gives another
// mark. (Its inode change time is left out: a file touched without a change of content,
// size or modification time keeps its compiled schema.)
struct TMarca {
  bool Existe = false;
  dev_t Dispositivo = 0;
  ino_t Inode = 0;
  off_t Tamanho = 0;
  timespec Modificado{};

  bool operator==(const TMarca& o) const {
    return Existe == o.Existe && Dispositivo == o.Dispositivo && Inode == o.Inode && Tamanho == o.Tamanho &&
           Modificado.tv_sec == o.Modificado.tv_sec && Modificado.tv_nsec == o.Modificado.tv_nsec;
  }
};

TMarca MarcaDe(const struct stat& st) {
  TMarca m;
  m.Existe = true;
  m.Dispositivo = st.st_dev;
  m.Inode = st.st_ino;
  m.Tamanho = st.st_size;
  m.Modificado = st.st_mtim;
  return m;
}

TMarca MarcaAtual(const std::string& ACaminho) {
  struct stat st {};
  if (::stat(ACaminho.c_str(), &st) != 0) return {};
  return MarcaDe(st);
}

// One file of a schema set: where it is, which file names it and how ("inclui",
// "importa", "redefine"; none for the schema itself), and its mark, taken before it was
// read (a change while the set is compiled then shows at the next validation).
struct TArquivoDoConjunto {
  explicit TArquivoDoConjunto(std::string ACaminho, std::string ANomeadoPor = {}, const char* AComo = "")
      : Caminho(std::move(ACaminho)), NomeadoPor(std::move(ANomeadoPor)), Como(AComo) {}
  std::string Caminho;
  std::string NomeadoPor;
  const char* Como = "";
  TMarca Marca;
};

// The schemas compiled in this process, the most recently used first. An entry serves
// while every file it was made of stays as it was. The folders of its files are watched
// (inotify): a validation asks the kernel once whether anything happened there, and an
// event for one of the entry's files (written, touched, replaced, removed, created where
// it was missing) or for its folder puts the entry out of use; other files of the folders
// do not. Where a folder cannot be watched (no inotify, a file not named by its own path:
// see Observar), the entry is checked by its files' marks instead: one stat per file of
// the set, never a listing of its folder.
class TCacheSchemas {
public:
  ~TCacheSchemas() {
    if (FInotify >= 0) ::close(FInotify);
  }

  std::shared_ptr<const TSchemaCompilado> Obter(const std::string& Arquivo) {
    std::lock_guard<std::mutex> g(FMutex);
    LerEventos();
    for (auto it = FEntradas.begin(); it != FEntradas.end(); ++it) {
      if (it->Arquivo != Arquivo) continue;
      if (it->Observada) {
        if (!it->Valida) return nullptr;
      } else {
        for (const TArquivoDoConjunto& a : it->Arquivos)
          if (!(MarcaAtual(a.Caminho) == a.Marca)) return nullptr;
      }
      FEntradas.splice(FEntradas.begin(), FEntradas, it);
      return FEntradas.front().Schema;
    }
    return nullptr;
  }

  void Guardar(const std::string& Arquivo, std::vector<TArquivoDoConjunto> Arquivos,
               std::shared_ptr<const TSchemaCompilado> S) {
    std::lock_guard<std::mutex> g(FMutex);
    FEntradas.remove_if([&](const TEntrada& e) { return e.Arquivo == Arquivo; });
    TEntrada e{Arquivo, std::move(Arquivos), std::move(S), false, true, {}};
    Observar(e);
    FEntradas.push_front(std::move(e));
    while (FEntradas.size() > kMaxEntradas) FEntradas.pop_back();
  }

private:
  static constexpr size_t kMaxEntradas = 16;
  // A watched file: its folder's watch and its name there.
  struct TObservado {
    int Pasta = -1;
    std::string Nome;
  };
  struct TEntrada {
    std::string Arquivo;
    std::vector<TArquivoDoConjunto> Arquivos;
    std::shared_ptr<const TSchemaCompilado> Schema;
    bool Observada = false;
    bool Valida = true;
    std::vector<TObservado> Observados;
  };

  static constexpr uint32_t kEventos = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                       IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

  // The entry's folders watched, when each of its files can be: its folder watched, the
  // file no link and its folder named by its own path (absolute, through no link: a link
  // on the way may be pointed elsewhere, and a relative path read from another working
  // folder, with no event in the folder watched). Its files' marks checked once after the
  // watches are in place, so that a change made while the set was read and compiled is
  // not missed.
  void Observar(TEntrada& e) {
    if (FInotify < 0 && !FSemInotify) {
      FInotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      FSemInotify = FInotify < 0;
    }
    if (FInotify < 0) return;
    for (const TArquivoDoConjunto& a : e.Arquivos) {
      struct stat st {};
      if (::lstat(a.Caminho.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return;
      const size_t barra = a.Caminho.find_last_of('/');
      const std::string pasta = barra == std::string::npos ? "." : barra == 0 ? "/" : a.Caminho.substr(0, barra);
      char* real = ::realpath(pasta.c_str(), nullptr);
      const bool propria = real && pasta == real;
      std::free(real);
      if (!propria) return;
      const int w = ::inotify_add_watch(FInotify, pasta.c_str(), kEventos);
      if (w < 0) return;
      e.Observados.push_back({w, barra == std::string::npos ? a.Caminho : a.Caminho.substr(barra + 1)});
    }
    e.Observada = true;
    for (const TArquivoDoConjunto& a : e.Arquivos)
      if (!(MarcaAtual(a.Caminho) == a.Marca)) e.Valida = false;
  }

  // What happened in the watched folders since the last call, read without waiting.
  void LerEventos() {
    if (FInotify < 0) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(FInotify, buffer, sizeof buffer);
      if (n <= 0) return;  // nothing more (EAGAIN), or a failure: the watches stay as they are
      for (ssize_t i = 0; i < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buffer + i);
        Aplicar(*ev, ev->len > 0 ? std::string_view(ev->name) : std::string_view());
        i += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }

  void Aplicar(const inotify_event& AEvento, std::string_view ANome) {
    // Events lost, or a folder itself gone, moved or no longer watched: everything it may
    // concern is out of use.
    const bool tudo = (AEvento.mask & IN_Q_OVERFLOW) != 0;
    const bool pasta = ANome.empty();
    for (TEntrada& e : FEntradas) {
      if (!e.Observada || !e.Valida) continue;
      for (const TObservado& o : e.Observados) {
        if (tudo || (o.Pasta == AEvento.wd && (pasta || o.Nome == ANome))) {
          e.Valida = false;
          break;
        }
      }
    }
  }

  std::mutex FMutex;
  std::list<TEntrada> FEntradas;
  int FInotify = -1;
  bool FSemInotify = false;
};

TCacheSchemas& CacheSchemas() {
  static TCacheSchemas c;
  return c;
}

// ---- What is wrong with a schema file, in Portuguese

// A problem of the schema files: libxml2's code for it and the text for the user.
struct TProblema {
  int Codigo = 0;
  std::string Texto;
};

std::string NomeDoArquivo(const std::string& ACaminho) {
  const size_t p = ACaminho.rfind('/');
  return p == std::string::npos ? ACaminho : ACaminho.substr(p + 1);
}

std::string PastaDoArquivo(const std::string& ACaminho) {
  const size_t p = ACaminho.rfind('/');
  return p == std::string::npos ? std::string("./") : ACaminho.substr(0, p + 1);
}

// Where a copy of a schema file comes from, unless the caller names the set's own origin.
constexpr const char* kCopiaDoPrograma = "da pasta de schemas que acompanha o programa (NFSeSchemas)";

// Where the set's files come from, as the messages say it ("da pasta ...").
std::string Origem(const std::string& AOrigem) { return AOrigem.empty() ? kCopiaDoPrograma : AOrigem; }

// "o arquivo de schema "<path>"" and, for a file another one names, ", que "<name>" inclui,".
std::string Identificar(const TArquivoDoConjunto& a) {
  std::string r = "o arquivo de schema \"" + a.Caminho + "\"";
  if (!a.NomeadoPor.empty()) r += ", que \"" + NomeDoArquivo(a.NomeadoPor) + "\" " + a.Como + ",";
  return r;
}

TProblema ProblemaDeLeitura(const TArquivoDoConjunto& a, int AErro, const std::string& AOrigem) {
  const std::string quem = Identificar(a);
  const std::string origem = Origem(AOrigem);
  switch (AErro) {
    case ENOENT:
    case ENOTDIR:
      return {XML_IO_ENOENT, quem + " não existe. A pasta de schemas \"" + PastaDoArquivo(a.Caminho) +
                                 "\" está incompleta: copie para ela o arquivo \"" + NomeDoArquivo(a.Caminho) +
                                 "\" " + origem + ", com os demais arquivos do provedor."};
    case EACCES:
    case EPERM:
      return {XML_IO_EACCES, quem + " não pode ser lido: o usuário que executa o programa não tem permissão de "
                                   "leitura nele. Dê a esse usuário permissão de leitura no arquivo e na pasta \"" +
                                   PastaDoArquivo(a.Caminho) + "\"."};
    case EISDIR:
      return {XML_IO_EISDIR, quem + " é uma pasta, não um arquivo. Ponha no lugar dela o arquivo de schema " +
                                 origem + "."};
    default:
      return {XML_IO_UNKNOWN, quem + " não pode ser lido (" + MotivoDoErroDoSistema(AErro) +
                                  "). Verifique o disco e copie o arquivo de novo " + origem + "."};
  }
}

std::string SubstituaPelaCopia(const std::string& AOrigem) {
  return " Substitua-o pela cópia " + Origem(AOrigem) + ".";
}

// libxml2's own words of an error, on one line, as a detail of a message of ours.
std::string DetalheLibXml(const std::string& AMensagem) {
  std::string m = Trim(AMensagem);
  std::replace(m.begin(), m.end(), '\n', ' ');
  return m;
}

TProblema ProblemaDeXml(const TArquivoDoConjunto& a, const xmlError* e, bool AVazio, const std::string& AOrigem) {
  if (AVazio)
    return {XML_ERR_DOCUMENT_EMPTY, Identificar(a) + " está vazio: a cópia do arquivo não se completou." +
                                        SubstituaPelaCopia(AOrigem)};
  const std::string onde = e && e->line > 0 ? "linha " + std::to_string(e->line) + ": " : std::string();
  const std::string detalhe = DetalheLibXml(e && e->message ? e->message : "");
  return {e ? e->code : XML_ERR_INTERNAL_ERROR, Identificar(a) + " não é um XML bem formado (" + onde + detalhe +
                                                    "): o arquivo está danificado ou incompleto." +
                                                    SubstituaPelaCopia(AOrigem)};
}

TProblema ProblemaNaoESchema(const TArquivoDoConjunto& a, const xmlNode* ARaiz, const std::string& AOrigem) {
  const std::string raiz = ARaiz && ARaiz->name ? reinterpret_cast<const char*>(ARaiz->name) : "";
  return {XML_SCHEMAP_NOT_SCHEMA, Identificar(a) + " não é um schema XML (o elemento raiz é " +
                                      (raiz.empty() ? std::string("nenhum") : raiz) + ", não xs:schema)." +
                                      SubstituaPelaCopia(AOrigem)};
}

// ---- Reading the files

// A file opened for reading, with its mark taken from the open file (the path's own when
// it could not be opened).
class TArquivoDoSchema : public TArquivoAberto {
public:
  explicit TArquivoDoSchema(const std::string& ACaminho) : TArquivoAberto(ACaminho) {
    if (Fd < 0)
      Marca = MarcaAtual(ACaminho);
    else if (Erro == 0 || Erro == EISDIR)
      Marca = MarcaDe(Stat);
  }
  static int LerParaLibXml2(void* AContexto, char* ADestino, int ATamanho) {
    return static_cast<TArquivoDoSchema*>(AContexto)->Ler(ADestino, ATamanho > 0 ? static_cast<size_t>(ATamanho) : 0);
  }

  TMarca Marca;
};

// The file an address of libxml2's names (a path, or a file: URI with its escapes);
// empty for an address that is not a local file (never fetched here).
std::string CaminhoDoEndereco(const std::string& AEndereco) {
  if (AEndereco.find(':') == std::string::npos && AEndereco.find('%') == std::string::npos) return AEndereco;
  std::string r = AEndereco;
  if (xmlURIPtr u = xmlParseURI(AEndereco.c_str())) {
    const bool local = !u->scheme || xmlStrcasecmp(BAD_CAST u->scheme, BAD_CAST "file") == 0;
    r = !local ? std::string() : u->path ? std::string(u->path) : AEndereco;
    xmlFreeURI(u);
  }
  return r;
}

// The local file a schemaLocation names, resolved against the file (a path) that names
// it; empty for an address that is not a local file.
std::string CaminhoLocal(const std::string& ABase, const std::string& ALocal) {
  if (ALocal.empty()) return {};
  xmlChar* base = xmlPathToURI(BAD_CAST ABase.c_str());
  xmlChar* uri = xmlBuildURI(BAD_CAST ALocal.c_str(), base);
  const std::string endereco = uri ? reinterpret_cast<const char*>(uri) : ALocal;
  xmlFree(uri);
  xmlFree(base);
  return CaminhoDoEndereco(endereco);
}

// What a schema names in a text, without parsing it (the files libxml2 reads itself are
// only looked through for what they name): the schemaLocation of each xs:include,
// xs:import and xs:redefine, with how it names it ("inclui", "importa", "redefine").
struct TNomeado {
  const char* Como;
  std::string Local;
};

std::vector<TNomeado> NomeadosNoTexto(std::string_view ATexto) {
  std::vector<TNomeado> r;
  constexpr std::string_view kChave = "schemaLocation";
  for (size_t p = ATexto.find(kChave); p != std::string_view::npos; p = ATexto.find(kChave, p)) {
    const size_t atributo = p;
    p += kChave.size();
    // The attribute of that name (not xsi:schemaLocation) of one of the three elements.
    if (atributo == 0 || !std::isspace(static_cast<unsigned char>(ATexto[atributo - 1]))) continue;
    const size_t abre = ATexto.rfind('<', atributo);
    if (abre == std::string_view::npos) continue;
    std::string_view elemento = ATexto.substr(abre + 1, atributo - abre - 1);
    elemento = elemento.substr(0, elemento.find_first_of(" \t\r\n"));
    if (const size_t dois = elemento.rfind(':'); dois != std::string_view::npos) elemento.remove_prefix(dois + 1);
    const char* como = elemento == "include"    ? "inclui"
                       : elemento == "import"   ? "importa"
                       : elemento == "redefine" ? "redefine"
                                                : nullptr;
    if (!como) continue;
    size_t i = p;
    while (i < ATexto.size() && std::isspace(static_cast<unsigned char>(ATexto[i]))) ++i;
    if (i >= ATexto.size() || ATexto[i] != '=') continue;
    ++i;
    while (i < ATexto.size() && std::isspace(static_cast<unsigned char>(ATexto[i]))) ++i;
    if (i >= ATexto.size() || (ATexto[i] != '"' && ATexto[i] != '\'')) continue;
    const size_t fim = ATexto.find(ATexto[i], i + 1);
    if (fim == std::string_view::npos) break;
    r.push_back({como, Trim(std::string(ATexto.substr(i + 1, fim - i - 1)))});
    p = fim;
  }
  return r;
}

// ---- Patterns of published schemas that libxml2 cannot take as written

// The pattern with "^" and "$" around it, as other regular expressions anchor theirs:
// patterns of XML Schema are anchored already and take both as literal characters, so
// no value could match ("^0{0,4}\d{1,5}$", the series of the national DPS 1.01 as
// published). The pattern inside, or empty when the value is not of that form.
std::string PadraoSemAncoras(const std::string& v) {
  if (v.size() < 3 || v.front() != '^' || v.back() != '$' || v[v.size() - 2] == '\\') return {};
  return v.substr(1, v.size() - 2);
}

void MendarPadroes(xmlNode* ARaiz) {
  std::vector<xmlNode*> pilha{ARaiz};
  while (!pilha.empty()) {
    xmlNode* n = pilha.back();
    pilha.pop_back();
    if (n->type != XML_ELEMENT_NODE) continue;
    if (EhXsd(n, "pattern")) {
      const std::string dentro = PadraoSemAncoras(Atributo(n, "value"));
      if (!dentro.empty()) xmlSetProp(n, BAD_CAST "value", BAD_CAST dentro.c_str());
    }
    for (xmlNode* c = n->last; c; c = c->prev) pilha.push_back(c);
  }
}

// Whether an included schema reads the same inside the one that includes it: the same
// target namespace (a schema without one takes the includer's, which moving would not
// give) and the same defaults for the forms, blocking and finality of its declarations.
bool MesmosPadroes(const xmlNode* APrincipal, const xmlNode* AIncluido) {
  for (const char* a : {"targetNamespace", "elementFormDefault", "attributeFormDefault", "blockDefault",
                        "finalDefault"})
    if (TemAtributo(APrincipal, a) != TemAtributo(AIncluido, a) || Atributo(APrincipal, a) != Atributo(AIncluido, a))
      return false;
  return true;
}

// ---- Moving the declarations of an included file into the schema document

struct TTrocaNs {
  xmlNs* De;
  xmlNs* Para;
};

xmlNs* Trocado(xmlNs* ns, const std::vector<TTrocaNs>& ATrocas) {
  for (const TTrocaNs& t : ATrocas)
    if (ns == t.De) return t.Para;
  return ns;
}

// The node and its subtree now belong to ADoc: each node's document, and the namespace
// references that pointed at declarations staying behind in the included file (its root
// element's, its document's "xml") point at their copies.
void Adotar(xmlNode* n, xmlDoc* ADoc, const std::vector<TTrocaNs>& ATrocas) {
  n->doc = ADoc;
  if (n->type != XML_ELEMENT_NODE) return;
  if (n->ns) n->ns = Trocado(n->ns, ATrocas);
  for (xmlAttr* a = n->properties; a; a = a->next) {
    a->doc = ADoc;
    if (a->ns) a->ns = Trocado(a->ns, ATrocas);
    for (xmlNode* c = a->children; c; c = c->next) c->doc = ADoc;
  }
  for (xmlNode* c = n->children; c; c = c->next) Adotar(c, ADoc, ATrocas);
}

// ---- A schema set

struct TErroCompilacao;

// The schema file and the files it includes, each read and parsed once; the includes,
// when they can be, moved into the schema document, so that libxml2 reads none of them
// again. Every file of the set (those libxml2 reads itself too: what the set imports or
// redefines, at any depth) is marked for the cache.
class TConjuntoSchema {
public:
  // AOrigem: where a copy of the set's files comes from (SchemaCompilado).
  TConjuntoSchema(const std::string& AArquivo, std::string AOrigem) : FOrigem(std::move(AOrigem)) {
    FArquivos.emplace_back(AArquivo);
  }
  ~TConjuntoSchema() {
    FPrincipal.reset();
    FIncluidos.clear();
    if (FDicionario) xmlDictFree(FDicionario);
  }
  TConjuntoSchema(const TConjuntoSchema&) = delete;
  TConjuntoSchema& operator=(const TConjuntoSchema&) = delete;

  // Reads the set and readies the schema document: false with Problema when a file of
  // it cannot be read or is no schema.
  bool Ler();
  xmlDoc* Documento() const { return FPrincipal.get(); }
  const std::vector<TArquivoDoConjunto>& Arquivos() const { return FArquivos; }
  // A compile failure of libxml2 (its first error), told of the file it is in, unless a
  // file libxml2 reads itself is the cause.
  TProblema ProblemaDaCompilacao(const TErroCompilacao& AErro) const;
  // The file an error's node was written in: the included file an element moved in from
  // came from; empty when it is not one of those.
  std::string OrigemDoNo(const xmlNode* ANo) const;

  TProblema Problema;

private:
  // The file parsed, sharing the set's dictionary (the first one read gives it); nullptr
  // with AProblema when it cannot be read or is no schema.
  XsdPtr LerDocumento(TArquivoDoConjunto& a, TProblema& AProblema) const;
  bool LerInclusoes(xmlDoc* ADoc, std::string ACaminho);  // a copy: FArquivos grows
  void MarcarLidosPelaLibXml2();
  void MoverIncluidos();

  std::vector<TArquivoDoConjunto> FArquivos;  // [0]: the schema itself
  XsdPtr FPrincipal;
  std::vector<std::pair<XsdPtr, std::string>> FIncluidos;  // each with its path
  // Files libxml2 reads itself (what the set imports or redefines, and what those name in
  // turn), breadth first in the order they are named: their index in FArquivos.
  std::vector<size_t> FLidosPelaLibXml2;
  bool FMovivel = true;  // the includes can be moved into the schema document
  mutable xmlDictPtr FDicionario = nullptr;  // one for every document of the set
  std::vector<std::pair<const xmlNode*, std::string>> FOrigens;
  std::string FOrigem;
};

XsdPtr TConjuntoSchema::LerDocumento(TArquivoDoConjunto& a, TProblema& AProblema) const {
  TArquivoDoSchema arquivo(a.Caminho);
  a.Marca = arquivo.Marca;
  if (!arquivo.Aberto()) {
    AProblema = ProblemaDeLeitura(a, arquivo.Erro, FOrigem);
    return nullptr;
  }
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    AProblema = {XML_ERR_NO_MEMORY, Identificar(a) + " não pôde ser lido: falta memória."};
    return nullptr;
  }
  // The documents share one dictionary of names, so that elements move between them.
  if (FDicionario) {
    xmlDictFree(ctxt->dict);
    ctxt->dict = FDicionario;
    xmlDictReference(FDicionario);
  }
  // Read from the file as libxml2 reads a file, a piece at a time. Blank text between
  // the declarations means nothing to a schema: it is not kept.
  XsdPtr doc(xmlCtxtReadIO(ctxt, TArquivoDoSchema::LerParaLibXml2, nullptr, &arquivo, a.Caminho.c_str(), nullptr,
                           XmlSafeParseOptions() | XML_PARSE_NOBLANKS));
  if (!doc && arquivo.Erro != 0)
    AProblema = ProblemaDeLeitura(a, arquivo.Erro, FOrigem);
  else if (!doc)
    AProblema = ProblemaDeXml(a, xmlCtxtGetLastError(ctxt), arquivo.Tamanho() == 0, FOrigem);
  xmlFreeParserCtxt(ctxt);
  if (!doc) return nullptr;
  if (!FDicionario && doc->dict) {
    FDicionario = doc->dict;
    xmlDictReference(FDicionario);
  }
  if (!EhXsd(xmlDocGetRootElement(doc.get()), "schema")) {
    AProblema = ProblemaNaoESchema(a, xmlDocGetRootElement(doc.get()), FOrigem);
    return nullptr;
  }
  return doc;
}

// The files ADoc includes (at any depth, each once, in the order met) read; what it
// imports or redefines noted for libxml2. False with Problema when an included file
// cannot be read.
bool TConjuntoSchema::LerInclusoes(xmlDoc* ADoc, std::string ACaminho) {
  for (xmlNode* n = xmlDocGetRootElement(ADoc)->children; n; n = n->next) {
    const bool inclui = EhXsd(n, "include"), importa = EhXsd(n, "import"), redefine = EhXsd(n, "redefine");
    if (!inclui && !importa && !redefine) continue;
    if (redefine) FMovivel = false;
    const std::string local = CaminhoLocal(ACaminho, Atributo(n, "schemaLocation"));
    if (local.empty()) {
      if (!importa) FMovivel = false;  // an include from elsewhere is left to libxml2 as written
      continue;
    }
    const bool visto = std::any_of(FArquivos.begin(), FArquivos.end(),
                                   [&](const TArquivoDoConjunto& a) { return a.Caminho == local; });
    if (visto) continue;
    FArquivos.emplace_back(local, ACaminho, inclui ? "inclui" : importa ? "importa" : "redefine");
    if (!inclui) {
      FLidosPelaLibXml2.push_back(FArquivos.size() - 1);
      continue;
    }
    XsdPtr doc = LerDocumento(FArquivos.back(), Problema);
    if (!doc) return false;
    if (!doc->dict || doc->dict != FDicionario) FMovivel = false;
    xmlDoc* lido = doc.get();
    FIncluidos.emplace_back(std::move(doc), local);
    if (!LerInclusoes(lido, local)) return false;
  }
  return true;
}

// The files libxml2 reads itself are marked (one stat each, taken with the read of its
// text) and looked through for the files they name in turn, each once, breadth first.
void TConjuntoSchema::MarcarLidosPelaLibXml2() {
  for (size_t k = 0; k < FLidosPelaLibXml2.size(); ++k) {
    const size_t i = FLidosPelaLibXml2[k];
    std::string texto;
    TArquivoDoSchema arquivo(FArquivos[i].Caminho);
    FArquivos[i].Marca = arquivo.Marca;
    if (!arquivo.Aberto() || !arquivo.LerTudo(texto)) continue;
    const std::string caminho = FArquivos[i].Caminho;
    for (const TNomeado& nomeado : NomeadosNoTexto(texto)) {
      const std::string local = CaminhoLocal(caminho, nomeado.Local);
      if (local.empty() || std::any_of(FArquivos.begin(), FArquivos.end(),
                                       [&](const TArquivoDoConjunto& a) { return a.Caminho == local; }))
        continue;
      FArquivos.emplace_back(local, caminho, nomeado.Como);
      FLidosPelaLibXml2.push_back(FArquivos.size() - 1);
    }
  }
}

// Every declaration of the included files goes to the end of the schema document (their
// imports among its imports, an import of a namespace it imports already left out), with
// the namespaces in scope where it was written; the xs:include elements go.
void TConjuntoSchema::MoverIncluidos() {
  xmlDoc* doc = FPrincipal.get();
  xmlNode* raiz = xmlDocGetRootElement(doc);
  xmlNode* primeiraDeclaracao = nullptr;
  std::vector<std::string> importados;
  for (xmlNode* n = raiz->children; n;) {
    xmlNode* proximo = n->next;
    if (EhXsd(n, "import")) importados.push_back(Atributo(n, "namespace"));
    if (EhXsd(n, "include")) {
      xmlUnlinkNode(n);
      xmlFreeNode(n);
    } else if (n->type == XML_ELEMENT_NODE && !EhXsd(n, "import") && !EhXsd(n, "annotation") &&
               !primeiraDeclaracao) {
      primeiraDeclaracao = n;
    }
    n = proximo;
  }
  for (auto& [incluido, caminho] : FIncluidos) {
    xmlNode* r = xmlDocGetRootElement(incluido.get());
    for (xmlNode* n = r->children; n;) {
      xmlNode* proximo = n->next;
      const bool importa = EhXsd(n, "import");
      if (n->type != XML_ELEMENT_NODE || EhXsd(n, "include") || EhXsd(n, "annotation")) {
        n = proximo;
        continue;
      }
      std::string local;
      if (importa) {
        const std::string ns = Atributo(n, "namespace");
        if (std::find(importados.begin(), importados.end(), ns) != importados.end()) {
          n = proximo;
          continue;
        }
        importados.push_back(ns);
        if (TemAtributo(n, "schemaLocation")) {
          // Resolved against the included file by its full path: the schema document
          // resolves the location again against its own, and a relative one would be
          // taken twice (under a relative program folder).
          std::error_code erro;
          const std::filesystem::path absoluto = std::filesystem::absolute(caminho, erro);
          xmlChar* base = xmlPathToURI(BAD_CAST(erro ? caminho : absoluto.string()).c_str());
          xmlChar* uri = xmlBuildURI(BAD_CAST Atributo(n, "schemaLocation").c_str(), base);
          xmlFree(base);
          local = uri ? reinterpret_cast<const char*>(uri) : Atributo(n, "schemaLocation");
          xmlFree(uri);
        }
      }
      xmlUnlinkNode(n);
      // The names in attribute values (types, references) read as where they were
      // written: the included file's declarations go with the element.
      std::vector<TTrocaNs> trocas;
      for (xmlNs* ns = r->nsDef; ns; ns = ns->next)
        if (xmlNs* novo = xmlNewNs(n, ns->href, ns->prefix)) trocas.push_back(TTrocaNs{ns, novo});
      if (incluido->oldNs) trocas.push_back(TTrocaNs{incluido->oldNs, xmlSearchNs(doc, raiz, BAD_CAST "xml")});
      Adotar(n, doc, trocas);
      if (importa) {
        if (!local.empty()) xmlSetProp(n, BAD_CAST "schemaLocation", BAD_CAST local.c_str());
        if (primeiraDeclaracao)
          xmlAddPrevSibling(primeiraDeclaracao, n);
        else
          xmlAddChild(raiz, n);
      } else {
        xmlAddChild(raiz, n);
      }
      FOrigens.emplace_back(n, caminho);
      n = proximo;
    }
  }
  FIncluidos.clear();
}

bool TConjuntoSchema::Ler() {
  FPrincipal = LerDocumento(FArquivos.front(), Problema);
  if (!FPrincipal) return false;
  if (!LerInclusoes(FPrincipal.get(), FArquivos.front().Caminho)) return false;
  xmlNode* raiz = xmlDocGetRootElement(FPrincipal.get());
  for (const auto& [incluido, caminho] : FIncluidos)
    if (!MesmosPadroes(raiz, xmlDocGetRootElement(incluido.get()))) FMovivel = false;
  // A set whose includes cannot be moved faithfully (another target namespace or other
  // defaults, xs:redefine, an include from elsewhere) is left to libxml2 as written:
  // it reads the includes again, and only the schema document itself is mended.
  if (FMovivel) {
    MoverIncluidos();
  } else {
    FIncluidos.clear();
  }
  MendarPadroes(raiz);
  MarcarLidosPelaLibXml2();
  return true;
}

std::string TConjuntoSchema::OrigemDoNo(const xmlNode* ANo) const {
  if (!ANo || ANo->doc != FPrincipal.get()) return {};
  const xmlNode* raiz = xmlDocGetRootElement(FPrincipal.get());
  while (ANo->parent && ANo->parent != raiz) ANo = ANo->parent;
  for (const auto& [no, caminho] : FOrigens)
    if (no == ANo) return caminho;
  return {};
}

// The first error libxml2 reports while it compiles, and the file it is in.
struct TErroCompilacao {
  const TConjuntoSchema* Conjunto = nullptr;
  bool Tem = false;
  int Codigo = 0, Linha = 0;
  std::string Mensagem, Arquivo;

  void Guardar(const xmlError* e) {
    if (Tem || !e || e->code == XML_ERR_OK || e->level < XML_ERR_ERROR) return;
    Tem = true;
    Codigo = e->code;
    Linha = e->line;
    Mensagem = e->message ? e->message : "";
    Arquivo = Conjunto->OrigemDoNo(static_cast<const xmlNode*>(e->node));
    if (Arquivo.empty() && e->file) Arquivo = CaminhoDoEndereco(e->file);
  }
};

void GuardarErroCompilacao(void* ud, xmlErrorPtr e) { static_cast<TErroCompilacao*>(ud)->Guardar(e); }

TProblema TConjuntoSchema::ProblemaDaCompilacao(const TErroCompilacao& AErro) const {
  // A file libxml2 reads itself that is missing, cannot be read or is no schema is the
  // cause, whatever libxml2 says after it (an import not found is only its warning,
  // followed by every reference into that namespace that does not resolve): each is read
  // as libxml2 reads it, in the order they are named.
  for (const size_t i : FLidosPelaLibXml2) {
    TArquivoDoConjunto a = FArquivos[i];
    TProblema problema;
    if (!LerDocumento(a, problema)) return problema;
  }
  TArquivoDoConjunto a(AErro.Arquivo.empty() ? FArquivos.front().Caminho : AErro.Arquivo);
  const std::string linha = AErro.Linha > 0 ? " na linha " + std::to_string(AErro.Linha) : std::string();
  const std::string detalhe = DetalheLibXml(AErro.Mensagem);
  return {AErro.Tem ? AErro.Codigo : XML_SCHEMAP_INTERNAL,
          Identificar(a) + " tem um erro" + linha + " que impede compilar o schema" +
              (detalhe.empty() ? std::string() : " (" + detalhe + ")") + "." + SubstituaPelaCopia(FOrigem)};
}

std::string MensagemSchemaInvalido(const TProblema& p) {
  return "Erro: Schema inválido --> " + std::to_string(p.Codigo) + " - " + p.Texto;
}

std::atomic<std::size_t> gCompilacoes{0};

}  // namespace

std::size_t CompilacoesDeSchema() { return gCompilacoes.load(); }

std::shared_ptr<const TSchemaCompilado> SchemaCompilado(const std::string& ArqSchema, std::string& MsgErro,
                                                        const std::string& AOrigem) {
  if (std::shared_ptr<const TSchemaCompilado> c = CacheSchemas().Obter(ArqSchema)) return c;
  ++gCompilacoes;
  TConjuntoSchema conjunto(ArqSchema, AOrigem);
  if (!conjunto.Ler()) {
    MsgErro = MensagemSchemaInvalido(conjunto.Problema);
    return nullptr;
  }
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(conjunto.Documento());
  if (!pctxt) {
    MsgErro = "Error: não foi possivel criar um contexto de validação para o Schema";
    return nullptr;
  }
  TErroCompilacao erro;
  erro.Conjunto = &conjunto;
  xmlSchemaSetParserStructuredErrors(pctxt, GuardarErroCompilacao, &erro);
  xmlSchemaPtr schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
  if (!schema) {
    MsgErro = MensagemSchemaInvalido(conjunto.ProblemaDaCompilacao(erro));
    return nullptr;
  }
  auto compilado = std::make_shared<const TSchemaCompilado>(schema);
  if (conjunto.Arquivos().front().Marca.Existe) CacheSchemas().Guardar(ArqSchema, conjunto.Arquivos(), compilado);
  return compilado;
}

}  // namespace vexa
