// Reading a period query's answer that carries N issued NFS-e: the whole road through the
// NFS-e component of an ABRASF version 2 family - the SOAP answer taken from the
// transport, cleaned, the answer element taken out, every CompNfse matched in the invoice
// list, read into its invoice and kept as received - for the three ways a service sends
// the page:
// - Fiorilli: the answer document as plain XML in the SOAP body;
// - CDATA: the answer document inside a CDATA section of the body (COPLAN, "outputXML");
// - escaped: the answer document escaped as the text of a body element (SAATRI,
//   "outputXML").
// The page repeats one real-shaped CompNfse (provider, taker, values, the municipality's
// signature with its certificate) with its own numbers. The reading is measured with the
// saving of files off (Arquivos.Salvar false, as the other two savings); what saving each
// NFS-e to its own file adds is measured beside it for 1,000 NFS-e of the Fiorilli page.
//
// Baseline, measured in the same run on the same answer: the cheapest honest way to do
// the same extraction with libxml2 in C (what lxml does, without Python), named in the
// output as "parse+XPath": the answer parsed once (the carried document taken out of its
// element with xmlNodeGetContent and parsed: the escaped and CDATA forms), then for each
// CompNfse one compiled XPath per field the component reads (every leaf element of the
// NFS-e outside its signature, each group's element found once), each CompNfse's node
// kept until the read ends (its text is taken only when asked for, as the component's).
// A plain libxml2 parse of the answer is measured beside it.
//
// Printed:
// - instructions (callgrind, which the machine's load does not move; when valgrind is
//   installed) of one read by the component and by the baseline, for each form and N
//   (1, 3, 4, 50, 100, 1,000, 10,000: the sizes around the 16 KB at which a page used to
//   be kept closed too), their ratio (target <= 1.3) and the instructions per NFS-e,
//   which a larger page must not exceed at a smaller one;
// - the peak memory of one read (measured in a new process) against the answer's size
//   (target <= 5), the baseline's, and the floor of any read with libxml2 that fills the
//   component's invoices (TLeituraMinima), for N = 1, 50, 1,000, 10,000 and the N of an
//   answer of about 60 MB (the transport takes 64 MiB at most); and the read's peak
//   against that floor (target <= 2 at 1 NFS-e);
// - CPU and wall time per NFS-e (min / median of 7 repetitions; the machine is shared)
//   and their ratios to the baseline, the interleaved CPU ratio (the two reads
//   alternately, the ratio taken pair by pair), and the growth from 1,000 to 10,000 NFS-e
//   (target <= 12).
// QUORVANE_BENCH_CPU=N binds the run to processor N.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <malloc.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BenchComponente.hpp"
#include "BenchSupport.hpp"
#include "VexaDFeConfiguracoes.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXHttpTeste.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"

namespace {

// The sizes of the timing and memory tables, and those of the instruction table.
constexpr int kTamanhos[] = {1, 50, 1000, 10000};
constexpr int kTamanhosInstrucoes[] = {1, 3, 4, 50, 100, 1000, 10000};
constexpr const char* kAbrasf = "http://www.abrasf.org.br/nfse.xsd";
// The parser options of the baseline: the component's (no network, nothing printed; a
// text node longer than 10 MB taken, as in a page of thousands of NFS-e carried as text).
constexpr int kOpcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;

// The largest answer of the memory table: about 60 MB, under the 64 MiB a transport takes
// at most (NotasDoMaior gives the number of NFS-e that make it, for each form).
constexpr size_t kBytesDoMaior = 60'000'000;

// How the service sends the page.
enum TForma : int { fFiorilli, fCData, fEscapado };
constexpr TForma kFormas[] = {fFiorilli, fCData, fEscapado};
const char* NomeForma(int f) {
  switch (f) {
    case fCData: return "CDATA (COPLAN)";
    case fEscapado: return "escaped (SAATRI)";
    default: return "Fiorilli";
  }
}

// A certificate-sized Base64 text (the municipality's X509Certificate).
std::string Base64Ficticio(size_t n) {
  static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string s;
  s.reserve(n);
  for (size_t i = 0; i < n; ++i) s += a[(i * 7 + i / 3) % 64];
  return s;
}

std::string E(const std::string& nome, const std::string& conteudo) {
  return "<" + nome + ">" + conteudo + "</" + nome + ">";
}

std::string Endereco(const std::string& Rua) {
  return E("Endereco", E("Endereco", Rua) + E("Numero", "100") + E("Complemento", "Sala 2") + E("Bairro", "Centro") +
                           E("CodigoMunicipio", "4205407") + E("Uf", "SC") + E("Cep", "88010000"));
}

std::string CompNfse(int i) {
  const std::string n = std::to_string(i);
  const std::string assinatura =
      "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo><CanonicalizationMethod "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/><SignatureMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/><Reference URI=\"#nfse" + n +
      "\"><Transforms><Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/><Transform "
      "Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms><DigestMethod "
      "Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/><DigestValue>" + Base64Ficticio(28) +
      "</DigestValue></Reference></SignedInfo><SignatureValue>" + Base64Ficticio(344) +
      "</SignatureValue><KeyInfo><X509Data><X509Certificate>" + Base64Ficticio(1600) +
      "</X509Certificate></X509Data></KeyInfo></Signature>";
  const std::string prestador =
      E("CpfCnpj", E("Cnpj", "11222333000181")) + E("InscricaoMunicipal", "12345");
  const std::string servico =
      E("Servico", E("Valores", E("ValorServicos", "150.00") + E("ValorDeducoes", "0.00") + E("ValorPis", "0.00") +
                                    E("ValorCofins", "0.00") + E("ValorInss", "0.00") + E("ValorIr", "0.00") +
                                    E("ValorCsll", "0.00") + E("OutrasRetencoes", "0.00") + E("ValorIss", "3.00") +
                                    E("Aliquota", "2.00") + E("DescontoIncondicionado", "0.00") +
                                    E("DescontoCondicionado", "0.00")) +
                       E("IssRetido", "2") + E("ItemListaServico", "06.01") + E("CodigoCnae", "9602501") +
                       E("CodigoTributacaoMunicipio", "060101") +
                       E("Discriminacao", "Corte de cabelo e escova, atendimento " + n + " &amp; hidrata\xC3\xA7\xC3\xA3o") +
                       E("CodigoMunicipio", "4205407") + E("ExigibilidadeISS", "1") +
                       E("MunicipioIncidencia", "4205407"));
  const std::string tomador =
      E("Tomador", E("IdentificacaoTomador", E("CpfCnpj", E("Cpf", "12345678909"))) +
                       E("RazaoSocial", "CLIENTE TESTE " + n) + Endereco("RUA DAS FLORES") +
                       E("Contato", E("Telefone", "4833330000") + E("Email", "cliente@exemplo.com.br")));
  const std::string decl =
      E("DeclaracaoPrestacaoServico",
        "<InfDeclaracaoPrestacaoServico Id=\"rps" + n + "\">" +
            E("Rps", E("IdentificacaoRps", E("Numero", n) + E("Serie", "A") + E("Tipo", "1")) +
                         E("DataEmissao", "2026-03-10") + E("Status", "1")) +
            E("Competencia", "2026-03-01") + servico + E("Prestador", prestador) + tomador +
            E("OptanteSimplesNacional", "2") + E("IncentivoFiscal", "2") + "</InfDeclaracaoPrestacaoServico>");
  const std::string inf =
      "<InfNfse Id=\"nfse" + n + "\">" + E("Numero", n) + E("CodigoVerificacao", "AB12CD34") +
      E("DataEmissao", "2026-03-10T09:31:00") +
      E("ValoresNfse", E("BaseCalculo", "150.00") + E("Aliquota", "2.00") + E("ValorIss", "3.00") +
                           E("ValorLiquidoNfse", "150.00")) +
      E("PrestadorServico", E("RazaoSocial", "SALAO BELEZA LTDA") + E("NomeFantasia", "SALAO BELEZA") +
                                Endereco("AVENIDA CENTRAL") +
                                E("Contato", E("Telefone", "4832220000") + E("Email", "salao@exemplo.com.br"))) +
      E("OrgaoGerador", E("CodigoMunicipio", "4205407") + E("Uf", "SC")) + decl + "</InfNfse>";
  return E("CompNfse", "<Nfse versao=\"2.00\">" + inf + assinatura + "</Nfse>");
}

// The answer document: the list of N NFS-e under the operation's answer element.
std::string Documento(const char* Raiz, int nfse) {
  std::string corpo;
  corpo.reserve(static_cast<size_t>(nfse) * 4600 + 512);
  for (int i = 1; i <= nfse; ++i) corpo += CompNfse(i);
  return std::string("<") + Raiz + " xmlns=\"" + kAbrasf + "\"><ListaNfse>" + corpo + "</ListaNfse></" + Raiz + ">";
}

// Text escaped as the services escape a document they carry as text.
std::string Escapar(const std::string& t) {
  std::string r;
  r.reserve(t.size() + t.size() / 4);
  for (char c : t) {
    switch (c) {
      case '&': r += "&amp;"; break;
      case '<': r += "&lt;"; break;
      case '>': r += "&gt;"; break;
      default: r += c;
    }
  }
  return r;
}

std::string Envelope(const std::string& Corpo) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
         "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>" +
         Corpo + "</soap:Body></soap:Envelope>";
}

std::string Resposta(int forma, int nfse) {
  switch (forma) {
    case fCData:
      return Envelope("<CONSULTARNFSEFAIXAResponse xmlns=\"Tributario\"><Consultarnfseporfaixaresponse><outputXML>"
                      "<![CDATA[" + Documento("ConsultarNfseFaixaResposta", nfse) +
                      "]]></outputXML></Consultarnfseporfaixaresponse></CONSULTARNFSEFAIXAResponse>");
    case fEscapado:
      return Envelope("<ConsultarNfsePorFaixaResponse xmlns=\"http://nfse.abrasf.org.br\"><outputXML>" +
                      Escapar(Documento("ConsultarNfsePorFaixaResposta", nfse)) +
                      "</outputXML></ConsultarNfsePorFaixaResponse>");
    default:
      return Envelope("<ns2:consultarNfsePorFaixaResponse xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\">" +
                      Documento("ConsultarNfseFaixaResposta", nfse) + "</ns2:consultarNfsePorFaixaResponse>");
  }
}

const std::string& Texto(int forma, int nfse) {
  static std::map<std::pair<int, int>, std::string> textos;
  auto it = textos.find({forma, nfse});
  if (it == textos.end()) it = textos.emplace(std::make_pair(forma, nfse), Resposta(forma, nfse)).first;
  return it->second;
}

// The number of NFS-e of a page of the form that makes an answer of kBytesDoMaior bytes.
int NotasDoMaior(int forma) {
  const size_t um = Texto(forma, 1).size(), porNota = Texto(forma, 2).size() - um;
  return static_cast<int>((kBytesDoMaior - (um - porNota)) / porNota);
}

// ---- baselines

void BM_Libxml2Parse(benchmark::State& state, int forma, int nfse) {
  const std::string& t = Texto(forma, nfse);
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, kOpcoes);
    benchmark::DoNotOptimize(doc);
    xmlFreeDoc(doc);
  }
}

// The fields the component reads of each NFS-e: every leaf element of the answer's first
// CompNfse outside its signature, grouped by the element that holds them, as the XPath of
// that element relative to the CompNfse ("." for the CompNfse itself, "a:Nfse/a:InfNfse",
// ...) and the XPath of each leaf relative to it ("a:Numero", ...), in document order. A
// careful XPath reader finds each group's element once and its fields from there.
using TGrupos = std::vector<std::pair<std::string, std::vector<std::string>>>;
TGrupos CamposDaNota() {
  const std::string& t = Texto(fFiorilli, 1);
  xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, kOpcoes);
  auto Elemento = [](xmlNodePtr n) { return n->type == XML_ELEMENT_NODE; };
  auto Nome = [](xmlNodePtr n) { return std::string(reinterpret_cast<const char*>(n->name)); };
  std::function<xmlNodePtr(xmlNodePtr)> AcharComp = [&](xmlNodePtr no) -> xmlNodePtr {
    if (Nome(no) == "CompNfse") return no;
    for (xmlNodePtr c = no->children; c; c = c->next)
      if (Elemento(c))
        if (xmlNodePtr r = AcharComp(c)) return r;
    return nullptr;
  };
  TGrupos grupos;
  std::function<void(xmlNodePtr, const std::string&)> Folhas = [&](xmlNodePtr no, const std::string& caminho) {
    std::vector<std::string> folhas;
    for (xmlNodePtr c = no->children; c; c = c->next) {
      if (!Elemento(c) || Nome(c) == "Signature") continue;
      bool folha = true;
      for (xmlNodePtr f = c->children; f; f = f->next) folha = folha && !Elemento(f);
      if (folha)
        folhas.push_back("a:" + Nome(c));
      else
        Folhas(c, (caminho == "." ? "" : caminho + "/") + "a:" + Nome(c));
    }
    if (!folhas.empty()) grupos.emplace_back(caminho, std::move(folhas));
  };
  if (xmlNodePtr comp = AcharComp(xmlDocGetRootElement(doc))) Folhas(comp, ".");
  xmlFreeDoc(doc);
  return grupos;
}

// The 18 fields the first form of this benchmark read (a subset of what the component
// reads), each by its whole path from the CompNfse: for the instruction-count mode only.
TGrupos Campos18() {
  const std::string inf = "a:Nfse/a:InfNfse/", decl = inf + "a:DeclaracaoPrestacaoServico/a:InfDeclaracaoPrestacaoServico/";
  return {{".",
           {inf + "a:Numero", inf + "a:CodigoVerificacao", inf + "a:DataEmissao", inf + "a:ValoresNfse/a:BaseCalculo",
            inf + "a:ValoresNfse/a:ValorIss", inf + "a:ValoresNfse/a:ValorLiquidoNfse",
            inf + "a:PrestadorServico/a:RazaoSocial", decl + "a:Rps/a:IdentificacaoRps/a:Numero",
            decl + "a:Rps/a:IdentificacaoRps/a:Serie", decl + "a:Rps/a:IdentificacaoRps/a:Tipo", decl + "a:Competencia",
            decl + "a:Servico/a:Valores/a:ValorServicos", decl + "a:Servico/a:ItemListaServico",
            decl + "a:Servico/a:Discriminacao", decl + "a:Servico/a:CodigoMunicipio",
            decl + "a:Prestador/a:CpfCnpj/a:Cnpj", decl + "a:Tomador/a:IdentificacaoTomador/a:CpfCnpj/a:Cpf",
            decl + "a:Tomador/a:RazaoSocial"}}};
}

struct TLeitorXPath {
  struct TGrupo {
    xmlXPathCompExprPtr Pai;
    std::vector<xmlXPathCompExprPtr> Folhas;
  };
  std::vector<TGrupo> grupos;
  size_t campos = 0;
  xmlXPathCompExprPtr comps = xmlXPathCompile(reinterpret_cast<const xmlChar*>("//a:CompNfse"));
  // The element of the body that carries the answer document as text.
  xmlXPathCompExprPtr portador = xmlXPathCompile(reinterpret_cast<const xmlChar*>("//*[local-name()='outputXML']"));
  static xmlXPathCompExprPtr Compilar(const std::string& x) {
    return xmlXPathCompile(reinterpret_cast<const xmlChar*>(x.c_str()));
  }
  explicit TLeitorXPath(const TGrupos& Grupos = CamposDaNota()) {
    for (const auto& [pai, folhas] : Grupos) {
      TGrupo g{Compilar(pai), {}};
      for (const std::string& f : folhas) g.Folhas.push_back(Compilar(f));
      campos += folhas.size();
      grupos.push_back(std::move(g));
    }
  }
  ~TLeitorXPath() {
    for (const TGrupo& g : grupos) {
      xmlXPathFreeCompExpr(g.Pai);
      for (xmlXPathCompExprPtr f : g.Folhas) xmlXPathFreeCompExpr(f);
    }
    xmlXPathFreeCompExpr(comps);
    xmlXPathFreeCompExpr(portador);
  }
  TLeitorXPath(const TLeitorXPath&) = delete;
  TLeitorXPath& operator=(const TLeitorXPath&) = delete;

  // The answer document: the answer parsed, and for a document carried as text (CDATA or
  // escaped), that text taken out of its element (decoded by the parser) and parsed, the
  // answer's tree let go.
  xmlDocPtr Documento(const std::string& t, int forma) const {
    xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, kOpcoes);
    if (forma == fFiorilli || !doc) return doc;
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathObjectPtr achado = xmlXPathCompiledEval(portador, ctx);
    xmlChar* interno = achado && achado->nodesetval && achado->nodesetval->nodeNr > 0
                           ? xmlNodeGetContent(achado->nodesetval->nodeTab[0])
                           : nullptr;
    xmlXPathFreeObject(achado);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    if (!interno) return nullptr;
    doc = xmlReadMemory(reinterpret_cast<const char*>(interno), xmlStrlen(interno), nullptr, nullptr, kOpcoes);
    xmlFree(interno);
    return doc;
  }

  // Parses the answer, reads every field of every NFS-e and keeps each one's node until
  // the read ends; the bytes read.
  size_t Ler(const std::string& t, int forma = fFiorilli) const {
    size_t lidos = 0;
    xmlDocPtr doc = Documento(t, forma);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>("a"), reinterpret_cast<const xmlChar*>(kAbrasf));
    xmlXPathObjectPtr lista = xmlXPathCompiledEval(comps, ctx);
    const int n = lista->nodesetval ? lista->nodesetval->nodeNr : 0;
    std::vector<xmlNodePtr> notas;
    notas.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      xmlNodePtr comp = lista->nodesetval->nodeTab[i];
      for (const TGrupo& g : grupos) {
        ctx->node = comp;
        xmlXPathObjectPtr pai = xmlXPathCompiledEval(g.Pai, ctx);
        if (pai && pai->nodesetval && pai->nodesetval->nodeNr > 0) {
          ctx->node = pai->nodesetval->nodeTab[0];
          for (xmlXPathCompExprPtr f : g.Folhas) {
            xmlXPathObjectPtr v = xmlXPathCompiledEval(f, ctx);
            xmlChar* s = xmlXPathCastToString(v);
            lidos += static_cast<size_t>(xmlStrlen(s));
            xmlFree(s);
            xmlXPathFreeObject(v);
          }
        }
        xmlXPathFreeObject(pai);
      }
      notas.push_back(comp);
    }
    lidos += notas.size();
    xmlXPathFreeObject(lista);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return lidos;
  }
};

// Minor page faults of this process so far (pages the kernel had to map in: memory
// newly touched, as after a large block was given back to the system and taken again).
long FaltasDePagina() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

// The page faults per NFS-e of the benchmark's iterations, as its counter "faltas".
struct TContaFaltas {
  benchmark::State& S;
  int N;
  long Inicio = FaltasDePagina();
  ~TContaFaltas() {
    S.counters["faltas"] = benchmark::Counter(static_cast<double>(FaltasDePagina() - Inicio) / N,
                                              benchmark::Counter::kAvgIterations);
  }
};

void BM_Libxml2ParseXPath(benchmark::State& state, int forma, int nfse) {
  const std::string& t = Texto(forma, nfse);
  TLeitorXPath leitor;
  size_t lidos = 0;
  TContaFaltas faltas{state, nfse};
  for (auto _ : state) lidos += leitor.Ler(t, forma);
  benchmark::DoNotOptimize(lidos);
}

// ---- the component

// The component on the layout of the answer's form.
struct TComponente : TComponenteBench {
  TComponente(int forma, const std::string& Resposta, bool SalvarNotas = false)
      : TComponenteBench(forma == fCData ? "Coplan" : forma == fEscapado ? "Saatri" : "Fiorilli",
                         forma == fFiorilli ? "2.00" : "2.01", Resposta, SalvarNotas) {}
};

void BM_Componente(benchmark::State& state, int forma, int nfse, bool SalvarNotas) {
  TComponente comp(forma, Texto(forma, nfse), SalvarNotas);
  int lidas = 0;
  TContaFaltas faltas{state, nfse};
  for (auto _ : state) lidas = comp.Ler();
  if (lidas != nfse) state.SkipWithError(("read " + std::to_string(lidas) + " NFS-e").c_str());
}

// The lowest peak a read of the answer with libxml2 can have, measured the same way
// (--pico-piso FORMA N): the answer as received (a copy, as the transport hands it), a
// push parse of it in pieces that builds no tree (every SAX event dropped: the fewest
// allocations libxml2 makes for a document), the carried document parsed the same way
// where it stands (CDATA) or as the outer parse decodes it (escaped: fed to the second
// parse as it comes, or gathered first; the lower of the two is printed), and, as each
// CompNfse ends, the invoice the read fills (an empty entry of the component's list, no
// field read). A read with libxml2 that fills the component's invoices holds at least this.
struct TLeituraMinima {
  vexa::TNotasFiscais* Notas = nullptr;
  xmlParserCtxtPtr Interna = nullptr;  // the carried document's parse
  // The escaped form, read the other way: its decoded text gathered first, then parsed
  // once the answer's parse is let go (less at a small size, more at a large one).
  bool DecodificarAntes = false;
  std::string Decodificado;
  xmlSAXHandler SaxExterno{}, SaxInterno{};

  static void FimElemento(void* ctx, const xmlChar* nome, const xmlChar*, const xmlChar*) {
    auto* l = static_cast<TLeituraMinima*>(ctx);
    if (xmlStrEqual(nome, BAD_CAST "CompNfse")) l->Notas->New();
  }
  static void TextoCarregado(void* ctx, const xmlChar* t, int n) {
    auto* l = static_cast<TLeituraMinima*>(ctx);
    if (l->Interna) xmlParseChunk(l->Interna, reinterpret_cast<const char*>(t), n, 0);
    if (l->DecodificarAntes) l->Decodificado.append(reinterpret_cast<const char*>(t), static_cast<size_t>(n));
  }

  // Feeds ATexto to a push parse in pieces, as a transport delivers it: the parser lets
  // go of what it has read. Inside a CDATA section libxml2's push parser hands on at most
  // 300 bytes of it for each piece, and only for a piece that holds a '>': fed 4 KB at a
  // time, it gathered nearly the whole section and searched it again for its end at every
  // piece (quadratic: minutes for a section of 50 MB). There each piece ends at the next
  // '>', so that what the parser holds stays a few kB and the read stays linear.
  static void Alimentar(xmlParserCtxtPtr ctxt, std::string_view ATexto) {
    constexpr size_t kPedaco = 4096;
    for (size_t i = 0; i < ATexto.size();) {
      size_t n = std::min(kPedaco, ATexto.size() - i);
      if (ctxt->instate == XML_PARSER_CDATA_SECTION) {
        const size_t maior = ATexto.find('>', i);
        n = (maior == std::string_view::npos ? ATexto.size() : maior + 1) - i;
      }
      xmlParseChunk(ctxt, ATexto.data() + i, static_cast<int>(n), 0);
      i += n;
    }
    xmlParseChunk(ctxt, nullptr, 0, 1);
  }

  static xmlParserCtxtPtr NovaLeitura(xmlSAXHandler& ASax, void* ctx) {
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&ASax, ctx, nullptr, 0, nullptr);
    xmlCtxtUseOptions(ctxt, kOpcoes);
    return ctxt;
  }

  // Reads AResposta (a Fiorilli answer: the page itself; a carried one: the page inside
  // it, read where it stands in a CDATA section, or from the parser's decoding of its
  // escaped text as it comes); the number of CompNfse met.
  int Ler(const std::string& AResposta, int forma) {
    const int antes = Notas->Count();
    SaxExterno = {};
    SaxExterno.initialized = XML_SAX2_MAGIC;
    SaxInterno = SaxExterno;
    SaxInterno.endElementNs = FimElemento;
    if (forma == fFiorilli) SaxExterno.endElementNs = FimElemento;
    if (forma == fEscapado) {
      SaxExterno.characters = TextoCarregado;
      if (!DecodificarAntes) Interna = NovaLeitura(SaxInterno, this);
    }
    xmlParserCtxtPtr externa = NovaLeitura(SaxExterno, this);
    Alimentar(externa, AResposta);
    xmlFreeParserCtxt(externa);
    if (Interna) {
      xmlParseChunk(Interna, nullptr, 0, 1);
      xmlFreeParserCtxt(Interna);
      Interna = nullptr;
    }
    if (forma == fEscapado && DecodificarAntes) {
      xmlParserCtxtPtr interna = NovaLeitura(SaxInterno, this);
      Alimentar(interna, Decodificado);
      xmlFreeParserCtxt(interna);
      std::string().swap(Decodificado);
    }
    if (forma == fCData) {
      const size_t i = AResposta.find("<![CDATA["), f = AResposta.rfind("]]>");
      if (i != std::string::npos && f != std::string::npos && f > i + 9) {
        xmlParserCtxtPtr interna = NovaLeitura(SaxInterno, this);
        Alimentar(interna, std::string_view(AResposta).substr(i + 9, f - i - 9));
        xmlFreeParserCtxt(interna);
      }
    }
    return Notas->Count() - antes;
  }
};

// Peak memory of one read, in a new process of this program (--pico FORMA N, and
// --pico-xpath FORMA N for the parse+XPath read, --pico-piso and --pico-piso-texto FORMA N
// for the floor), measured twice:
// - the live heap: every allocation of the process (operator new and libxml2's, which
//   xmlMemSetup routes here) is counted by its usable size while it lives; the figure is
//   the highest count during the read less the count before it;
// - the resident set: its peak over the read (reset just before it) less its size before
//   it, which also shows what the allocator keeps around the live heap.
// Both against the answer's size. The component is set up and has read a one-NFS-e
// answer of the same form before (the provider, its tables and the transport are made
// once a process, and are not part of what a read of N NFS-e holds). The answer as
// received is in the figure: the test transport hands the read a copy of its canned
// text, made during the read (it is the response's EnvelopeRetorno afterwards), as a real
// transport receives it there; the parse+XPath read parses the text it is given, which
// is not counted.
std::atomic<bool> g_contando{false};
std::atomic<long long> g_vivos{0};
std::atomic<long long> g_pico{0};

void Contar(void* p) {
  if (!p || !g_contando.load(std::memory_order_relaxed)) return;
  const auto n = static_cast<long long>(malloc_usable_size(p));
  const long long v = g_vivos.fetch_add(n) + n;
  long long pico = g_pico.load(std::memory_order_relaxed);
  while (v > pico && !g_pico.compare_exchange_weak(pico, v)) {
  }
}
void Descontar(void* p) {
  if (p && g_contando.load(std::memory_order_relaxed))
    g_vivos.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}
void* MallocContado(size_t n) {
  void* p = std::malloc(n);
  Contar(p);
  return p;
}
void FreeContado(void* p) {
  Descontar(p);
  std::free(p);
}
void* ReallocContado(void* p, size_t n) {
  Descontar(p);
  void* q = std::realloc(p, n);
  Contar(q ? q : (n == 0 ? nullptr : p));
  return q;
}
char* StrdupContado(const char* s) {
  char* r = strdup(s);
  Contar(r);
  return r;
}

long KbDoStatus(const char* Campo) {
  std::ifstream in("/proc/self/status");
  std::string linha;
  const std::string chave = std::string(Campo) + ":";
  while (std::getline(in, linha))
    if (linha.rfind(chave, 0) == 0) return std::strtol(linha.c_str() + chave.size(), nullptr, 10);
  return -1;
}

// Runs ALer once, measured as above; prints "<heap ratio> <rss ratio> <heap kB> <rss kB>".
int MedirPico(const std::string& t, const std::function<void()>& ALer) {
  const long antes = KbDoStatus("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";  // the resident peak starts again from here
  const long long inicio = g_vivos.load();
  g_pico = inicio;
  ALer();
  const long pico = KbDoStatus("VmHWM");
  const double tamanho = static_cast<double>(t.size());
  const long long heap = g_pico.load() - inicio;
  std::printf("%.4f %.4f %lld %ld\n", static_cast<double>(heap) / tamanho,
              static_cast<double>(pico - antes) * 1024.0 / tamanho, heap / 1024, pico - antes);
  return 0;
}

// The component set up and warmed by a one-NFS-e read of the form, what that read left
// let go, and the answer of N NFS-e queued.
void Preparar(TComponente& comp, int forma, int nfse) {
  comp.Ler();
  comp.c.NotasFiscais().Clear();
  comp.c.WebService().ConsultaNFSe().Clear();
  comp.http->Responder(200, Texto(forma, nfse));
}

int MedirPicoComponente(int forma, int nfse) {
  TComponente comp(forma, Texto(forma, 1));
  Preparar(comp, forma, nfse);
  return MedirPico(Texto(forma, nfse), [&] { comp.Ler(); });
}

int MedirPicoPiso(int forma, int nfse, bool ADecodificarAntes) {
  TComponente comp(forma, Texto(forma, 1));
  TLeituraMinima leitura;
  leitura.Notas = &comp.c.NotasFiscais();
  leitura.DecodificarAntes = ADecodificarAntes;
  if (leitura.Ler(Texto(forma, 1), forma) != 1) return 1;
  comp.c.NotasFiscais().Clear();
  const std::string& t = Texto(forma, nfse);
  int lidas = 0;
  const int r = MedirPico(t, [&] {
    const std::string recebida = t;  // the answer as the transport hands it
    lidas = leitura.Ler(recebida, forma);
  });
  return lidas == nfse ? r : 1;
}

int MedirPicoXPath(int forma, int nfse) {
  const TLeitorXPath leitor;
  const std::string& t = Texto(forma, nfse);
  leitor.Ler(Texto(forma, 1), forma);
  return MedirPico(t, [&] { benchmark::DoNotOptimize(leitor.Ler(t, forma)); });
}

struct TPico {
  double Heap = -1, Rss = -1;
  long long KbHeap = 0;
  long KbRss = 0;
};

// What MedirPico printed in a new process of this program; -1 ratios when it failed.
TPico Pico(const char* Modo, int forma, int nfse) {
  const std::string saida =
      benchsupport::Run("'" + benchsupport::Executavel() + "' " + Modo + " " + std::to_string(forma) + " " +
                        std::to_string(nfse));
  TPico r;
  if (std::sscanf(saida.c_str(), "%lf %lf %lld %ld", &r.Heap, &r.Rss, &r.KbHeap, &r.KbRss) != 4) r = TPico{};
  return r;
}

void Registrar() {
  for (int forma : kFormas)
    for (int n : kTamanhos) {
      const std::string s = std::to_string(forma) + "/" + std::to_string(n);
      const int reps = 7;
      benchmark::RegisterBenchmark(("BM_Libxml2Parse/" + s).c_str(), BM_Libxml2Parse, forma, n)
          ->Unit(benchmark::kMillisecond)->Repetitions(reps);
      benchmark::RegisterBenchmark(("BM_Libxml2ParseXPath/" + s).c_str(), BM_Libxml2ParseXPath, forma, n)
          ->Unit(benchmark::kMillisecond)->Repetitions(reps);
      benchmark::RegisterBenchmark(("BM_Componente/" + s).c_str(), BM_Componente, forma, n, false)
          ->Unit(benchmark::kMillisecond)->Repetitions(reps);
    }
  benchmark::RegisterBenchmark("BM_ComponenteSalvando/0/1000", BM_Componente, fFiorilli, 1000, true)
      ->Unit(benchmark::kMillisecond)->Repetitions(7);
}

}  // namespace

// One read of each kind, for instruction counts (callgrind), where wall time is noisy:
//   bench_leitura_resposta --uma-leitura componente|xpath|xpath18 FORMA N
// (FORMA 0 Fiorilli, 1 CDATA, 2 escaped) sets up (the component warmed by a one-NFS-e
// read of the form, the baseline by reading that answer) and reads the answer of N NFS-e
// once inside UmaLeituraComponente, UmaLeituraXPath or UmaLeituraXPath18 (the first form
// of the baseline: 18 fields, Fiorilli); the main run counts each under
//   valgrind --tool=callgrind --toggle-collect='UmaLeitura*'
// whose total is then that function's inclusive count.
__attribute__((noinline)) size_t UmaLeituraXPath(const TLeitorXPath& leitor, const std::string& t, int forma) {
  return leitor.Ler(t, forma);
}
__attribute__((noinline)) int UmaLeituraComponente(TComponente& comp) { return comp.Ler(); }
// (Not the same code as UmaLeituraXPath, so that the two are never folded into one.)
__attribute__((noinline)) size_t UmaLeituraXPath18(const TLeitorXPath* leitor, const std::string& t) {
  return leitor ? leitor->Ler(t) : 0;
}

int LeituraMedida(const std::string& lado, int forma, int nfse) {
  const std::string& t = Texto(forma, nfse);
  if (lado == "componente") {
    TComponente comp(forma, Texto(forma, 1));
    Preparar(comp, forma, nfse);
    const int notas = UmaLeituraComponente(comp);
    return notas == nfse ? 0 : 1;
  }
  if (lado == "xpath18") {
    const TLeitorXPath leitor(Campos18());
    leitor.Ler(Texto(fFiorilli, 1));
    return UmaLeituraXPath18(&leitor, Texto(fFiorilli, nfse)) > 0 ? 0 : 1;
  }
  const TLeitorXPath leitor;
  leitor.Ler(Texto(forma, 1), forma);
  return UmaLeituraXPath(leitor, t, forma) > 0 ? 0 : 1;
}

// The instructions callgrind counts in one read (--uma-leitura in a new process under
// valgrind); -1 when valgrind is not there or the read failed.
long long Instrucoes(const char* lado, int forma, int nfse) {
  return benchsupport::InstrucoesCallgrind(
      "--uma-leitura " + std::string(lado) + " " + std::to_string(forma) + " " + std::to_string(nfse), "UmaLeitura*");
}

// CPU seconds of this process so far.
double CpuDoProcesso() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The component and the parse+XPath read the same answer alternately, Rodadas times
// (each side repeated so that one turn lasts some milliseconds); the ratio of their CPU
// times is taken turn by turn. Minimum and median of those ratios.
std::pair<double, double> RazaoIntercalada(int forma, int nfse, int Rodadas) {
  const std::string& t = Texto(forma, nfse);
  TLeitorXPath leitor;
  TComponente comp(forma, t);
  comp.Ler();
  const int vezes = std::max(1, 2000 / nfse);
  size_t lidos = 0;
  std::vector<double> razoes;
  for (int r = 0; r < Rodadas; ++r) {
    const double t0 = CpuDoProcesso();
    for (int i = 0; i < vezes; ++i) lidos += leitor.Ler(t, forma);
    const double t1 = CpuDoProcesso();
    for (int i = 0; i < vezes; ++i) lidos += static_cast<size_t>(comp.Ler());
    const double t2 = CpuDoProcesso();
    if (t1 > t0) razoes.push_back((t2 - t1) / (t1 - t0));
  }
  benchmark::DoNotOptimize(lidos);
  return {benchsupport::Minimo(razoes), benchsupport::Mediana(razoes)};
}

// Every allocation of the C++ side goes through the counter (which counts only in the
// --pico modes). Both sides are malloc and free, which the compiler cannot see through
// the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  Contar(p);
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  Descontar(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

void ImprimirPicos(int forma, const std::function<std::pair<double, double>(int)>& ARazaoIntercalada);

// The instruction table: each form and size, the component against the parse+XPath
// read; then whether a larger page ever costs more instructions per NFS-e than a smaller.
void ImprimirInstrucoes() {
  std::printf("\ninstructions of one read (callgrind), component against the baseline parse+XPath (libxml2 parse, "
              "compiled XPath of the %zu fields the component reads of each NFS-e, each CompNfse's node kept; the "
              "carried document taken out of its element and parsed), target <= 1.30:\n",
              TLeitorXPath().campos);
  for (int forma : kFormas) {
    double anterior = 0;
    int nAnterior = 0;
    bool cresceu = false, contou = true;
    for (int n : kTamanhosInstrucoes) {
      const long long comp = Instrucoes("componente", forma, n), xpath = Instrucoes("xpath", forma, n);
      if (comp < 0 || xpath < 0) {
        std::printf("%-17s %5d NFS-e: not counted (%s)\n", NomeForma(forma), n,
                    benchsupport::TemValgrind() ? "the read failed" : "valgrind is not installed");
        contou = false;
        continue;
      }
      const double porNota = static_cast<double>(comp) / n;
      std::printf("%-17s %5d NFS-e (%8zu bytes): component %12lld, parse+XPath %12lld: %.2fx parse+XPath; "
                  "per NFS-e %.0f (parse+XPath %.0f)\n",
                  NomeForma(forma), n, Texto(forma, n).size(), comp, xpath,
                  static_cast<double>(comp) / static_cast<double>(xpath), porNota, static_cast<double>(xpath) / n);
      if (nAnterior > 0 && porNota > anterior) {
        cresceu = true;
        std::printf("%-17s   %d NFS-e cost more per NFS-e than %d\n", NomeForma(forma), n, nAnterior);
      }
      anterior = porNota;
      nAnterior = n;
    }
    if (contou)
      std::printf("%-17s instructions per NFS-e never higher on a larger page: %s\n", NomeForma(forma),
                  cresceu ? "NO" : "yes");
  }
  const long long x18 = Instrucoes("xpath18", fFiorilli, 1000), x = Instrucoes("xpath", fFiorilli, 1000);
  if (x18 > 0 && x > 0)
    std::printf("(the first form of the baseline, 18 fields by their whole path, Fiorilli 1000 NFS-e: %lld, "
                "%.2fx the baseline above)\n",
                x18, static_cast<double>(x18) / static_cast<double>(x));
}

// The floor of a size: for the escaped form, the lower of its two ways.
TPico MenorPiso(int forma, int nfse) {
  const TPico a = Pico("--pico-piso", forma, nfse);
  if (forma != fEscapado) return a;
  const TPico b = Pico("--pico-piso-texto", forma, nfse);
  return (b.Heap >= 0 && (a.Heap < 0 || b.Heap < a.Heap)) ? b : a;
}

// Per size: the peak memory of one read, with the interleaved CPU ratio to parse+XPath
// when ARazaoIntercalada gives one (not negative); then how the peak grows with the answer
// from the smallest to the largest (a read's fixed cost, which is most of the smallest
// one's, taken out).
void ImprimirPicos(int forma, const std::function<std::pair<double, double>(int)>& ARazaoIntercalada) {
  std::map<int, TPico> picos;
  std::vector<int> tamanhos(std::begin(kTamanhos), std::end(kTamanhos));
  tamanhos.push_back(NotasDoMaior(forma));
  std::sort(tamanhos.begin(), tamanhos.end());
  for (int n : tamanhos) {
    const auto [minimo, mediana] = ARazaoIntercalada(n);
    const TPico comp = picos[n] = Pico("--pico", forma, n), xpath = Pico("--pico-xpath", forma, n),
                piso = MenorPiso(forma, n);
    std::printf("%-17s %5d NFS-e: ", NomeForma(forma), n);
    if (minimo >= 0) std::printf("interleaved cpu ratio to parse+XPath min %.2f / median %.2f; ", minimo, mediana);
    std::printf("peak memory of one read, to the answer's %zu bytes: live heap %.2fx (%lld kB; target <= 5.00), "
                "resident %.2fx (%ld kB); parse+XPath: live heap %.2fx, resident %.2fx; floor (no tree, empty "
                "invoices): live heap %.2fx (%lld kB)%s; the read's live heap to the floor's %.2fx%s\n",
                Texto(forma, n).size(), comp.Heap, comp.KbHeap, comp.Rss, comp.KbRss, xpath.Heap, xpath.Rss,
                piso.Heap, piso.KbHeap, piso.Heap > 5.0 ? " - over the target before any field is read" : "",
                piso.KbHeap > 0 ? static_cast<double>(comp.KbHeap) / static_cast<double>(piso.KbHeap) : -1.0,
                n == 1 ? " (target <= 2.00)" : "");
  }
  const auto& [n0, p0] = *picos.begin();
  const auto& [n1, p1] = *picos.rbegin();
  const double bytes = static_cast<double>(Texto(forma, n1).size()) - static_cast<double>(Texto(forma, n0).size());
  const double porByte = static_cast<double>(p1.KbHeap - p0.KbHeap) * 1024.0 / bytes;
  std::printf("%-17s peak memory from %d to %d NFS-e: %.2f bytes of live heap more for each byte more of answer "
              "(target <= 5.00), over a fixed %.0f kB\n",
              NomeForma(forma), n0, n1, porByte,
              static_cast<double>(p0.KbHeap) - porByte * static_cast<double>(Texto(forma, n0).size()) / 1024.0);
}

}  // namespace

// --instrucoes: only the instruction table; --memoria: only the peaks (no timing).
int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--instrucoes") {
    ImprimirInstrucoes();
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--memoria") {
    for (int forma : kFormas) ImprimirPicos(forma, [](int) { return std::pair<double, double>{-1, -1}; });
    return 0;
  }
  if (argc == 5 && std::string(argv[1]) == "--uma-leitura") return LeituraMedida(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  if (argc == 4 && (std::string(argv[1]) == "--pico" || std::string(argv[1]) == "--pico-xpath" ||
                    std::string(argv[1]) == "--pico-piso" || std::string(argv[1]) == "--pico-piso-texto")) {
    xmlMemSetup(FreeContado, MallocContado, ReallocContado, StrdupContado);
    g_contando = true;
    const std::string modo = argv[1];
    const int forma = std::atoi(argv[2]), nfse = std::atoi(argv[3]);
    return modo == "--pico"         ? MedirPicoComponente(forma, nfse)
           : modo == "--pico-xpath" ? MedirPicoXPath(forma, nfse)
                                    : MedirPicoPiso(forma, nfse, modo == "--pico-piso-texto");
  }
  benchsupport::FixarCpuSePedido();
  benchmark::Initialize(&argc, argv);
  Registrar();
  benchsupport::RelatorEstatisticas reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using benchsupport::Mediana;
  using benchsupport::Minimo;
  auto M = [&](const char* f, int forma, int n) {
    return reporter.Medidas(std::string(f) + "/" + std::to_string(forma) + "/" + std::to_string(n));
  };

  // Every figure twice: the minimum over the repetitions (the run least disturbed by the
  // other loads of the machine) and their median; CPU time (this process's own work,
  // page faults included) and wall time.
  std::printf("\nbaseline parse+XPath: libxml2 parse + compiled XPath of the %zu fields the component reads of each "
              "NFS-e, each CompNfse's node kept (no text taken out); for the CDATA and escaped forms the carried "
              "document taken out of its element (xmlNodeGetContent) and parsed; in C\n",
              TLeitorXPath().campos);
  std::printf("per NFS-e: min / median of the repetitions; ratios of the component to the baseline parse+XPath "
              "and to a plain parse of the answer\n");
  for (int forma : kFormas)
    for (int n : kTamanhos) {
      const auto *parse = M("BM_Libxml2Parse", forma, n), *xpath = M("BM_Libxml2ParseXPath", forma, n),
                 *comp = M("BM_Componente", forma, n);
      if (!parse || !xpath || !comp) continue;
      auto Faltas = [](const benchsupport::RelatorEstatisticas::Medida* m) {
        auto it = m->Contadores.find("faltas");
        return it == m->Contadores.end() ? 0.0 : Mediana(it->second);
      };
      std::printf("%-17s %5d NFS-e (%zu bytes): cpu %.1f / %.1f us, wall %.1f / %.1f us; to parse+XPath: cpu %.2f / "
                  "%.2f, wall %.2f / %.2f; to plain parse: cpu %.2f / %.2f; page faults per NFS-e %.1f (parse+XPath "
                  "%.1f)\n",
                  NomeForma(forma), n, Texto(forma, n).size(), Minimo(comp->Cpu) * 1e6 / n,
                  Mediana(comp->Cpu) * 1e6 / n, Minimo(comp->Real) * 1e6 / n, Mediana(comp->Real) * 1e6 / n,
                  Minimo(comp->Cpu) / Minimo(xpath->Cpu), Mediana(comp->Cpu) / Mediana(xpath->Cpu),
                  Minimo(comp->Real) / Minimo(xpath->Real), Mediana(comp->Real) / Mediana(xpath->Real),
                  Minimo(comp->Cpu) / Minimo(parse->Cpu), Mediana(comp->Cpu) / Mediana(parse->Cpu), Faltas(comp),
                  Faltas(xpath));
    }
  // The same read of 1,000 NFS-e saving each to its own file (the default setting).
  if (const auto *salvando = M("BM_ComponenteSalvando", fFiorilli, 1000),
      *xpath = M("BM_Libxml2ParseXPath", fFiorilli, 1000), *comp = M("BM_Componente", fFiorilli, 1000);
      salvando && xpath && comp)
    std::printf("Fiorilli           1000 NFS-e, each also saved to its file: cpu %.1f / %.1f us, wall %.1f / %.1f us "
                "per NFS-e; to parse+XPath: cpu %.2f / %.2f, wall %.2f / %.2f; to the read without files: wall %.2f "
                "/ %.2f\n",
                Minimo(salvando->Cpu) * 1e3, Mediana(salvando->Cpu) * 1e3, Minimo(salvando->Real) * 1e3,
                Mediana(salvando->Real) * 1e3, Minimo(salvando->Cpu) / Minimo(xpath->Cpu),
                Mediana(salvando->Cpu) / Mediana(xpath->Cpu), Minimo(salvando->Real) / Minimo(xpath->Real),
                Mediana(salvando->Real) / Mediana(xpath->Real), Minimo(salvando->Real) / Minimo(comp->Real),
                Mediana(salvando->Real) / Mediana(comp->Real));
  // Growth from 1,000 to 10,000 NFS-e, of the component and, for comparison, of the
  // baselines on the same machine in the same run (10.00 is linear).
  for (int forma : kFormas)
    for (const char* f : {"BM_Componente", "BM_Libxml2ParseXPath", "BM_Libxml2Parse"}) {
      const auto *mil = M(f, forma, 1000), *dezmil = M(f, forma, 10000);
      if (!mil || !dezmil) continue;
      std::printf("%-17s growth 1,000 -> 10,000 NFS-e, %-22s cpu %.2f / %.2f, wall %.2f / %.2f%s\n",
                  NomeForma(forma), f, Minimo(dezmil->Cpu) / Minimo(mil->Cpu), Mediana(dezmil->Cpu) / Mediana(mil->Cpu),
                  Minimo(dezmil->Real) / Minimo(mil->Real), Mediana(dezmil->Real) / Mediana(mil->Real),
                  std::string(f) == "BM_Componente" ? " (target <= 12.00)" : "");
    }
  // Per form and size: the interleaved CPU ratio to parse+XPath and the peak memory of
  // one read; then how the peak grows with the answer.
  for (int forma : kFormas)
    ImprimirPicos(forma, [&](int n) {
      return M("BM_Componente", forma, n) ? RazaoIntercalada(forma, n, 9) : std::pair<double, double>{-1, -1};
    });
  ImprimirInstrucoes();
  benchmark::Shutdown();
  return 0;
}
