#include "TestXmllint.hpp"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace testsupport {

namespace {

// How xmllint reads the documents it checks (its defaults plus --nonet).
constexpr int kOpcoesDocumento = XML_PARSE_COMPACT | XML_PARSE_BIG_LINES | XML_PARSE_NONET;
// How the schema reader reads a schema document, without network.
constexpr int kOpcoesSchema = XML_PARSE_NOENT | XML_PARSE_NONET;

// The messages of one run, in the order libxml2 raises them; while a resource is being
// loaded, what the loader says is dropped (xmllint says it in its own words).
struct Coletor {
  std::string texto;
  bool calado = false;
  std::vector<std::string> naoCarregados;
};

// The run of this thread, for the readers the schema reader makes on its own.
thread_local Coletor* t_coletor = nullptr;

// The line of the parser's input at the point of the error and a caret under it, as
// libxml2 prints it after a parser error.
void ContextoDaEntrada(const xmlParserInput* AInput, std::string& ASaida) {
  if (AInput == nullptr || AInput->cur == nullptr) return;
  const xmlChar* cur = AInput->cur;
  const xmlChar* base = AInput->base;
  constexpr unsigned kMax = 80;
  while (cur > base && (*cur == '\n' || *cur == '\r')) --cur;
  unsigned n = 0;
  while (n++ < kMax && cur > base && *cur != '\n' && *cur != '\r') --cur;
  if (*cur == '\n' || *cur == '\r') ++cur;
  const unsigned col = static_cast<unsigned>(AInput->cur - cur);
  std::string linha;
  while (*cur != 0 && *cur != '\n' && *cur != '\r' && linha.size() < kMax) linha += static_cast<char>(*cur++);
  ASaida += linha + "\n";
  std::string marca;
  for (n = 0; n < col && n < kMax - 1 && n < linha.size(); ++n) marca += linha[n] == '\t' ? '\t' : ' ';
  ASaida += marca + "^\n";
}

const char* NomeDoDominio(int ADominio) {
  switch (ADominio) {
    case XML_FROM_PARSER:
      return "parser ";
    case XML_FROM_NAMESPACE:
      return "namespace ";
    case XML_FROM_DTD:
    case XML_FROM_VALID:
      return "validity ";
    case XML_FROM_HTML:
      return "HTML parser ";
    case XML_FROM_MEMORY:
      return "memory ";
    case XML_FROM_OUTPUT:
      return "output ";
    case XML_FROM_IO:
      return "I/O ";
    case XML_FROM_XINCLUDE:
      return "XInclude ";
    case XML_FROM_XPATH:
      return "XPath ";
    case XML_FROM_XPOINTER:
      return "parser ";
    case XML_FROM_REGEXP:
      return "regexp ";
    case XML_FROM_MODULE:
      return "module ";
    case XML_FROM_SCHEMASV:
      return "Schemas validity ";
    case XML_FROM_SCHEMASP:
      return "Schemas parser ";
    case XML_FROM_RELAXNGP:
      return "Relax-NG parser ";
    case XML_FROM_RELAXNGV:
      return "Relax-NG validity ";
    case XML_FROM_CATALOG:
      return "Catalog ";
    case XML_FROM_C14N:
      return "C14N ";
    case XML_FROM_XSLT:
      return "XSLT ";
    case XML_FROM_I18N:
      return "encoding ";
    case XML_FROM_SCHEMATRONV:
      return "schematron ";
    case XML_FROM_BUFFER:
      return "internal buffer ";
    case XML_FROM_URI:
      return "URI ";
    default:
      return "";
  }
}

bool DoLeitor(int ADominio) {
  return ADominio == XML_FROM_PARSER || ADominio == XML_FROM_HTML || ADominio == XML_FROM_DTD ||
         ADominio == XML_FROM_NAMESPACE || ADominio == XML_FROM_IO || ADominio == XML_FROM_VALID;
}

// One message in the words libxml2's default handler gives it on xmllint's output.
void Formatar(const xmlError& AErro, std::string& ASaida) {
  if (AErro.code == XML_ERR_OK) return;
  const auto* leitor = DoLeitor(AErro.domain) ? static_cast<const xmlParserCtxt*>(AErro.ctxt) : nullptr;
  const xmlParserInput* entrada = nullptr;
  const xmlParserInput* interna = nullptr;
  if (leitor != nullptr) {
    entrada = leitor->input;
    if (entrada != nullptr && entrada->filename == nullptr && leitor->inputNr > 1) {
      interna = entrada;
      entrada = leitor->inputTab[leitor->inputNr - 2];
    }
    if (entrada != nullptr) {
      if (entrada->filename != nullptr)
        ASaida += std::string(entrada->filename) + ":" + std::to_string(entrada->line) + ": ";
      else if (AErro.line != 0 && AErro.domain == XML_FROM_PARSER)
        ASaida += "Entity: line " + std::to_string(entrada->line) + ": ";
    }
  } else if (AErro.file != nullptr) {
    ASaida += std::string(AErro.file) + ":" + std::to_string(AErro.line) + ": ";
  } else if (AErro.line != 0 && (AErro.domain == XML_FROM_PARSER || AErro.domain == XML_FROM_SCHEMASV ||
                                 AErro.domain == XML_FROM_SCHEMASP || AErro.domain == XML_FROM_DTD ||
                                 AErro.domain == XML_FROM_RELAXNGP || AErro.domain == XML_FROM_RELAXNGV)) {
    ASaida += "Entity: line " + std::to_string(AErro.line) + ": ";
  }
  const auto* no = static_cast<const xmlNode*>(AErro.node);
  if (no != nullptr && no->type == XML_ELEMENT_NODE)
    ASaida += "element " + std::string(reinterpret_cast<const char*>(no->name)) + ": ";
  ASaida += NomeDoDominio(AErro.domain);
  switch (AErro.level) {
    case XML_ERR_NONE:
      ASaida += ": ";
      break;
    case XML_ERR_WARNING:
      ASaida += "warning : ";
      break;
    case XML_ERR_ERROR:
    case XML_ERR_FATAL:
      ASaida += "error : ";
      break;
  }
  const std::string mensagem = AErro.message != nullptr ? AErro.message : "out of memory error";
  ASaida += mensagem;
  if (mensagem.empty() || mensagem.back() != '\n') ASaida += "\n";
  if (leitor != nullptr) {
    ContextoDaEntrada(entrada, ASaida);
    if (interna != nullptr) {
      if (interna->filename != nullptr)
        ASaida += std::string(interna->filename) + ":" + std::to_string(interna->line) + ": \n";
      else if (AErro.line != 0 && AErro.domain == XML_FROM_PARSER)
        ASaida += "Entity: line " + std::to_string(interna->line) + ": \n";
      ContextoDaEntrada(interna, ASaida);
    }
  }
}

void AoErro(void* ADados, xmlErrorPtr AErro) {
  auto* coletor = static_cast<Coletor*>(ADados);
  if (coletor != nullptr && AErro != nullptr && !coletor->calado) Formatar(*AErro, coletor->texto);
}

// The parser's handlers get the parser as their data; its _private leads to the run's
// messages.
void AoErroDoLeitor(void* ALeitor, xmlErrorPtr AErro) {
  auto* leitor = static_cast<xmlParserCtxt*>(ALeitor);
  if (leitor != nullptr) AoErro(leitor->_private, AErro);
}

// A parser whose messages go to AColetor.
xmlParserCtxtPtr NovoLeitor(Coletor& AColetor) {
  xmlParserCtxtPtr leitor = xmlNewParserCtxt();
  if (leitor == nullptr) return nullptr;
  leitor->_private = &AColetor;
  leitor->sax->serror = AoErroDoLeitor;
  return leitor;
}

// Where a reader stands, as libxml2's legacy handlers print it before a message.
void PosicaoDoLeitor(const xmlParserInput* AEntrada, std::string& ASaida) {
  if (AEntrada == nullptr) return;
  if (AEntrada->filename != nullptr)
    ASaida += std::string(AEntrada->filename) + ":" + std::to_string(AEntrada->line) + ": ";
  else
    ASaida += "Entity: line " + std::to_string(AEntrada->line) + ": ";
}

// xmllint's own warning for a resource that could not be loaded.
void AvisoDeCarga(const xmlParserCtxt& ALeitor, const std::string& ANome, std::string& ASaida) {
  const xmlParserInput* entrada = ALeitor.input;
  const xmlParserInput* interna = nullptr;
  if (entrada != nullptr && entrada->filename == nullptr && ALeitor.inputNr > 1) {
    interna = entrada;
    entrada = ALeitor.inputTab[ALeitor.inputNr - 2];
  }
  PosicaoDoLeitor(entrada, ASaida);
  ASaida += "warning: failed to load external entity \"" + ANome + "\"\n";
  ContextoDaEntrada(entrada, ASaida);
  if (interna != nullptr) {
    PosicaoDoLeitor(interna, ASaida);
    ASaida += "\n";
    ContextoDaEntrada(interna, ASaida);
  }
}

bool EnderecoDeRede(const char* AURL) {
  return AURL != nullptr && (strncasecmp(AURL, "http://", 7) == 0 || strncasecmp(AURL, "https://", 8) == 0 ||
                             strncasecmp(AURL, "ftp://", 6) == 0);
}

// The loader of external resources while a run is on: no network (as --nonet), the
// messages of the readers the schema reader makes for its includes and imports go to the
// run too, and a resource that does not load is told as xmllint tells it. Outside a run,
// a network address is refused as libxml2 refuses it to a reader without network, and
// anything else goes to the loader that was there.
xmlExternalEntityLoader g_carregadorAnterior = nullptr;

xmlParserInputPtr Carregar(const char* AURL, const char* AID, xmlParserCtxtPtr ALeitor) {
  Coletor* coletor = t_coletor;
  if (coletor == nullptr)
    return EnderecoDeRede(AURL) ? xmlNoNetExternalEntityLoader(AURL, AID, ALeitor)
                                : g_carregadorAnterior(AURL, AID, ALeitor);
  if (ALeitor != nullptr && ALeitor->sax != nullptr && ALeitor->sax->serror == nullptr &&
      ALeitor->_private == nullptr && ALeitor->userData == ALeitor) {
    ALeitor->_private = coletor;
    ALeitor->sax->serror = AoErroDoLeitor;
  }
  xmlParserInputPtr entrada = nullptr;
  if (EnderecoDeRede(AURL)) {
    // Refused by libxml2 itself (an I/O error, which the schema reader then takes for a
    // schema it could not find rather than one it could not read); libxml2 prints its
    // message on the process's error stream, the run gets it here.
    entrada = xmlNoNetExternalEntityLoader(AURL, AID, ALeitor);
    coletor->texto += "I/O error : Attempt to load network entity " + std::string(AURL) + "\n";
  } else {
    coletor->calado = true;
    entrada = g_carregadorAnterior(AURL, AID, ALeitor);
    coletor->calado = false;
  }
  if (entrada == nullptr) {
    const std::string nome = AURL != nullptr ? AURL : AID != nullptr ? AID : "";
    coletor->naoCarregados.push_back(nome);
    if (ALeitor != nullptr && ALeitor->sax != nullptr && ALeitor->sax->warning != nullptr && !nome.empty())
      AvisoDeCarga(*ALeitor, nome, coletor->texto);
  }
  return entrada;
}

void SemRede() {
  static std::once_flag feito;
  std::call_once(feito, [] {
    xmlInitParser();
    g_carregadorAnterior = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(Carregar);
  });
}

// A compiled schema with the document it was read from (kept while the schema lives) and
// what reading it said (warnings), which xmllint prints on every run.
struct Esquema {
  xmlDocPtr doc = nullptr;
  xmlSchemaPtr schema = nullptr;
  std::string mensagens;
};

std::mutex g_mutex;
// Kept for the life of the process (never freed: the schemas are needed to the end).
std::map<std::string, Esquema>& Cache() {
  static auto* cache = new std::map<std::string, Esquema>;
  return *cache;
}

// The cache's key of a schema file: its real path, time and size ("" when it cannot be
// read, so that its errors are told again on every run).
std::string ChaveDe(const fs::path& AXsd) {
  std::error_code ec;
  const fs::path real = fs::canonical(AXsd, ec);
  if (ec) return {};
  const auto quando = fs::last_write_time(real, ec);
  if (ec) return {};
  const auto tamanho = fs::file_size(real, ec);
  if (ec) return {};
  return real.string() + "\n" + std::to_string(quando.time_since_epoch().count()) + "\n" + std::to_string(tamanho);
}

// AXsd read and compiled as xmllint does it, with its messages (no schema when it does
// not compile: the messages then end as xmllint's do).
Esquema Compilar(const std::string& AXsd) {
  Esquema e;
  Coletor coletor;
  Coletor* const anterior = std::exchange(t_coletor, &coletor);
  xmlParserCtxtPtr leitor = NovoLeitor(coletor);
  if (leitor != nullptr) {
    e.doc = xmlCtxtReadFile(leitor, AXsd.c_str(), nullptr, kOpcoesSchema);
    xmlFreeParserCtxt(leitor);
  }
  if (e.doc == nullptr) {
    const auto& falhas = coletor.naoCarregados;
    coletor.texto += std::find(falhas.begin(), falhas.end(), AXsd) != falhas.end()
                         ? "Schemas parser error : Failed to locate the main schema "
                           "resource at '" +
                               AXsd + "'.\n"
                         : "Schemas parser error : Failed to parse the XML resource '" + AXsd + "'.\n";
  } else if (xmlSchemaParserCtxtPtr contexto = xmlSchemaNewDocParserCtxt(e.doc)) {
    xmlSchemaSetParserStructuredErrors(contexto, AoErro, &coletor);
    e.schema = xmlSchemaParse(contexto);
    xmlSchemaFreeParserCtxt(contexto);
  }
  if (e.schema == nullptr) {
    coletor.texto += "WXS schema " + AXsd + " failed to compile\n";
    if (e.doc != nullptr) xmlFreeDoc(e.doc);
    e.doc = nullptr;
  }
  t_coletor = anterior;
  e.mensagens = std::move(coletor.texto);
  return e;
}

// The compiled schema of AXsd (from the cache when it was read before) and its messages.
xmlSchemaPtr SchemaDe(const fs::path& AXsd, std::string& ASaida) {
  const std::string chave = ChaveDe(AXsd);
  std::lock_guard<std::mutex> trava(g_mutex);
  if (!chave.empty()) {
    const auto it = Cache().find(chave);
    if (it != Cache().end()) {
      ASaida += it->second.mensagens;
      return it->second.schema;
    }
  }
  Esquema e = Compilar(AXsd.string());
  ASaida += e.mensagens;
  if (e.schema == nullptr || chave.empty()) return nullptr;
  return Cache().emplace(chave, std::move(e)).first->second.schema;
}

// The document (file AArquivo, or the text ATexto named ANome) read and checked against
// AXsd, as xmllint reads and checks it.
VeredictoSchema Validar(const fs::path& AXsd, const std::string& ANome, const std::string* ATexto) {
  SemRede();
  VeredictoSchema v;
  xmlSchemaPtr schema = SchemaDe(AXsd, v.Saida);
  Coletor coletor;
  Coletor* const anterior = std::exchange(t_coletor, &coletor);
  xmlDocPtr doc = nullptr;
  if (xmlParserCtxtPtr leitor = NovoLeitor(coletor)) {
    doc = ATexto != nullptr ? xmlCtxtReadMemory(leitor, ATexto->data(), static_cast<int>(ATexto->size()), ANome.c_str(),
                                                nullptr, kOpcoesDocumento)
                            : xmlCtxtReadFile(leitor, ANome.c_str(), nullptr, kOpcoesDocumento);
    xmlFreeParserCtxt(leitor);
  }
  v.Status = doc == nullptr ? 1 : 5;
  if (schema != nullptr && doc != nullptr) {
    int rc = -1;
    if (xmlSchemaValidCtxtPtr validacao = xmlSchemaNewValidCtxt(schema)) {
      xmlSchemaSetValidStructuredErrors(validacao, AoErro, &coletor);
      rc = xmlSchemaValidateDoc(validacao, doc);
      xmlSchemaFreeValidCtxt(validacao);
    }
    v.Valido = rc == 0;
    v.Status = rc == 0 ? 0 : 3;
    coletor.texto += ANome + (rc == 0  ? " validates\n"
                              : rc > 0 ? " fails to validate\n"
                                       : " validation generated an internal error\n");
  }
  if (doc != nullptr) xmlFreeDoc(doc);
  t_coletor = anterior;
  v.Saida += coletor.texto;
  return v;
}

}  // namespace

VeredictoSchema XmllintSchema(const fs::path& AXsd, const fs::path& AXml) {
  return Validar(AXsd, AXml.string(), nullptr);
}

VeredictoSchema XmllintSchemaTexto(const fs::path& AXsd, const std::string& AXml, const std::string& ANome) {
  return Validar(AXsd, ANome, &AXml);
}

int ValidarComoXmllint(const fs::path& AXsd, const fs::path& AXml, std::string* ASaida) {
  VeredictoSchema v = XmllintSchema(AXsd, AXml);
  if (ASaida != nullptr) *ASaida = std::move(v.Saida);
  return v.Status;
}

std::string ValidarContraSchema(const fs::path& AXsd, const fs::path& AXml) {
  VeredictoSchema v = XmllintSchema(AXsd, AXml);
  return v.Valido ? std::string() : std::move(v.Saida);
}

std::string ValidarTextoContraSchema(const fs::path& AXsd, const std::string& AXml, const std::string& ANome) {
  VeredictoSchema v = XmllintSchemaTexto(AXsd, AXml, ANome);
  return v.Valido ? std::string() : std::move(v.Saida);
}

}  // namespace testsupport
