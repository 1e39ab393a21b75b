// Reading a period query's answer that carries N issued NFS-e (N = 1, 50, 1,000 and
// 10,000): the whole road through the NFS-e component of an ABRASF version 2 family
// (Fiorilli) - the SOAP answer taken from the transport, cleaned, the answer element
// taken out, every CompNfse matched in the invoice list, read into its invoice and kept
// as received. The answer repeats one real-shaped CompNfse (provider, taker, values,
// the municipality's signature with its certificate) with its own numbers. The reading
// is measured with the saving of files off (Arquivos.Salvar false, as the other two
// savings); what saving each NFS-e to its own file adds (Arquivos.Salvar true, the
// default: one file written per NFS-e, file system work) is measured beside it for
// 1,000 NFS-e and printed as a figure of its own.
//
// Baselines measured in the same run on the same answer: a plain libxml2 parse, and the
// cheapest honest way to do the component's extraction with libxml2 in C (what lxml
// does, without Python): one parse, then for each CompNfse one compiled XPath per field
// the component reads (every leaf element of the NFS-e outside its signature, relative
// to the CompNfse) and the CompNfse's text (xmlNodeDump, as lxml's tostring gives it),
// kept until the read ends as the component keeps it. Each benchmark runs 7
// repetitions; the machine is shared, so every figure is printed as the minimum (the run
// least disturbed) and the median of them, in CPU time and in wall time. Printed for each
// N: the time per NFS-e, the ratio to both baselines and the page faults per NFS-e; the
// interleaved CPU ratio (the component and the parse+XPath read alternately, the ratio
// taken pair by pair, so that a change in the machine's load touches both alike); the
// growth from 1,000 to 10,000 NFS-e of the component and of the baselines; and for each N
// the peak memory of one read (measured in a new process) against the answer's size.
// Targets: within 1.3x the parse plus XPath; 10,000 NFS-e at most 12x the cost of 1,000;
// peak memory at most 5x the answer. QUORVANE_BENCH_CPU=N binds the run to processor N.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <malloc.h>
#include <string.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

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

constexpr int kTamanhos[] = {1, 50, 1000, 10000};
constexpr const char* kAbrasf = "http://www.abrasf.org.br/nfse.xsd";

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

std::string Resposta(int nfse) {
  std::string corpo;
  corpo.reserve(static_cast<size_t>(nfse) * 4600 + 512);
  for (int i = 1; i <= nfse; ++i) corpo += CompNfse(i);
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope "
                     "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                     "<ns2:consultarNfsePorFaixaResponse xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\">"
                     "<ConsultarNfseFaixaResposta xmlns=\"") +
         kAbrasf + "\"><ListaNfse>" + corpo +
         "</ListaNfse></ConsultarNfseFaixaResposta></ns2:consultarNfsePorFaixaResponse></soap:Body></soap:Envelope>";
}

const std::string& Texto(int nfse) {
  static std::map<int, std::string> textos;
  auto it = textos.find(nfse);
  if (it == textos.end()) it = textos.emplace(nfse, Resposta(nfse)).first;
  return it->second;
}

// ---- baselines

void BM_Libxml2Parse(benchmark::State& state, int nfse) {
  const std::string& t = Texto(nfse);
  for (auto _ : state) {
    xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, XML_PARSE_NONET);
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
  const std::string& t = Texto(1);
  xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, XML_PARSE_NONET);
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
  bool GuardarTextos = true;
  xmlXPathCompExprPtr comps = xmlXPathCompile(reinterpret_cast<const xmlChar*>("//a:CompNfse"));
  static xmlXPathCompExprPtr Compilar(const std::string& x) {
    return xmlXPathCompile(reinterpret_cast<const xmlChar*>(x.c_str()));
  }
  explicit TLeitorXPath(const TGrupos& Grupos = CamposDaNota(), bool Textos = true) : GuardarTextos(Textos) {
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
  }
  TLeitorXPath(const TLeitorXPath&) = delete;
  TLeitorXPath& operator=(const TLeitorXPath&) = delete;
  // Parses the answer, reads every field of every NFS-e and keeps each one's text; the
  // bytes read and kept.
  size_t Ler(const std::string& t) const {
    size_t lidos = 0;
    xmlDocPtr doc = xmlReadMemory(t.data(), static_cast<int>(t.size()), nullptr, nullptr, XML_PARSE_NONET);
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(ctx, reinterpret_cast<const xmlChar*>("a"), reinterpret_cast<const xmlChar*>(kAbrasf));
    xmlXPathObjectPtr lista = xmlXPathCompiledEval(comps, ctx);
    const int n = lista->nodesetval ? lista->nodesetval->nodeNr : 0;
    std::vector<std::string> textos;
    textos.reserve(static_cast<size_t>(n));
    xmlBufferPtr buf = xmlBufferCreate();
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
      if (!GuardarTextos) continue;
      xmlBufferEmpty(buf);
      xmlNodeDump(buf, doc, comp, 0, 0);
      textos.emplace_back(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                          static_cast<size_t>(xmlBufferLength(buf)));
      lidos += textos.back().size();
    }
    xmlBufferFree(buf);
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

void BM_Libxml2ParseXPath(benchmark::State& state, int nfse) {
  const std::string& t = Texto(nfse);
  TLeitorXPath leitor;
  size_t lidos = 0;
  TContaFaltas faltas{state, nfse};
  for (auto _ : state) lidos += leitor.Ler(t);
  benchmark::DoNotOptimize(lidos);
}

// ---- the component

struct TComponente {
  std::filesystem::path dir;
  vexa::TVexaNFSeX c;
  vexa::TDFeHttpTeste* http = nullptr;

  explicit TComponente(const std::string& Resposta, bool SalvarNotas = false) {
    char modelo[] = "/tmp/quorvane-bench-leitura-XXXXXX";
    dir = mkdtemp(modelo);
    vexa::TConfiguracoesNFSe& cfg = c.Configuracoes();
    cfg.Arquivos().SetPathSalvar(dir.string());
    cfg.Arquivos().SetPathSchemas(dir.string());
    cfg.Geral().Salvar = false;
    cfg.WebServices().Salvar = false;
    cfg.Arquivos().Salvar = SalvarNotas;
    cfg.WebServices().Ambiente = vexa::taProducao;
    vexa::TEmitenteConfNFSe& e = cfg.Geral().Emitente();
    e.CNPJ = "11222333000181";
    e.InscMun = "12345";
    e.WSUser = "usuario";
    e.WSSenha = "senha";
    cfg.WebServices().Params = {"[9999901]", "Nome=Cidade Teste", "UF=SC", "Provedor=Fiorilli", "Versao=2.00",
                                "ProRecepcionar=https://producao.cidade.teste/ws"};
    cfg.Geral().SetCodigoMunicipio(9999901);
    c.Provider()->ConfigSchemas().Validar = false;
    http = &vexa::TDFeHttpTeste::Instalar(c.SSL());
    http->Responder(200, Resposta);
  }
  ~TComponente() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // One period query; the number of NFS-e read into the list.
  int Ler() {
    c.ConsultarNFSePorPeriodo(vexa::EncodeDate(2026, 3, 1), vexa::EncodeDate(2026, 3, 31));
    return c.NotasFiscais().Count();
  }
};

void BM_Componente(benchmark::State& state, int nfse, bool SalvarNotas) {
  TComponente comp(Texto(nfse), SalvarNotas);
  int lidas = 0;
  TContaFaltas faltas{state, nfse};
  for (auto _ : state) lidas = comp.Ler();
  if (lidas != nfse) state.SkipWithError(("read " + std::to_string(lidas) + " NFS-e").c_str());
}

// Peak memory of one read, in a new process of this program (--pico N, and --pico-xpath N
// for the parse+XPath read), measured twice:
// - the live heap: every allocation of the process (operator new and libxml2's, which
//   xmlMemSetup routes here) is counted by its usable size while it lives; the figure is
//   the highest count during the read less the count before it;
// - the resident set: its peak over the read (reset just before it) less its size before
//   it, which also shows what the allocator keeps around the live heap.
// Both against the answer's size. The component is set up and has read a one-NFS-e
// answer before (the provider, its tables and the transport are made once a process,
// and are not part of what a read of N NFS-e holds). The answer as received is in the
// figure: the test transport hands the read a copy of its canned text, made during the
// read (it is the response's EnvelopeRetorno afterwards), as a real transport receives
// it there; the parse+XPath read parses the text it is given, which is not counted.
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
int MedirPico(int nfse, const std::function<void()>& ALer) {
  const std::string& t = Texto(nfse);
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

int MedirPicoComponente(int nfse) {
  TComponente comp(Texto(1));
  comp.Ler();  // set up once a process
  // What that read left is let go first, so that the read measured finds no room of it.
  comp.c.NotasFiscais().Clear();
  comp.c.WebService().ConsultaNFSe().Clear();
  comp.http->Responder(200, Texto(nfse));
  return MedirPico(nfse, [&] { comp.Ler(); });
}

int MedirPicoXPath(int nfse) {
  const TLeitorXPath leitor;
  const std::string& t = Texto(nfse);
  leitor.Ler(Texto(1));
  return MedirPico(nfse, [&] { benchmark::DoNotOptimize(leitor.Ler(t)); });
}

struct TPico {
  double Heap = -1, Rss = -1;
  long long KbHeap = 0;
  long KbRss = 0;
};

// What MedirPico printed in a new process of this program; -1 ratios when it failed.
TPico Pico(const char* Modo, int nfse) {
  const std::string saida = benchsupport::Run("'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' " +
                                              Modo + " " + std::to_string(nfse));
  TPico r;
  if (std::sscanf(saida.c_str(), "%lf %lf %lld %ld", &r.Heap, &r.Rss, &r.KbHeap, &r.KbRss) != 4) r = TPico{};
  return r;
}

void Registrar() {
  for (int n : kTamanhos) {
    const std::string s = std::to_string(n);
    const int reps = 7;
    benchmark::RegisterBenchmark(("BM_Libxml2Parse/" + s).c_str(), BM_Libxml2Parse, n)
        ->Unit(benchmark::kMillisecond)->Repetitions(reps);
    benchmark::RegisterBenchmark(("BM_Libxml2ParseXPath/" + s).c_str(), BM_Libxml2ParseXPath, n)
        ->Unit(benchmark::kMillisecond)->Repetitions(reps);
    benchmark::RegisterBenchmark(("BM_Componente/" + s).c_str(), BM_Componente, n, false)
        ->Unit(benchmark::kMillisecond)->Repetitions(reps);
  }
  benchmark::RegisterBenchmark("BM_ComponenteSalvando/1000", BM_Componente, 1000, true)
      ->Unit(benchmark::kMillisecond)->Repetitions(7);
}

}  // namespace

// One read of each kind, for instruction counts where wall time is noisy:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out bench_leitura_resposta --uma-vez 1000
//   callgrind_annotate --inclusive=yes cg.out | grep UmaLeitura
// compares the inclusive counts of UmaLeituraXPath and UmaLeituraComponente (the
// component read once before, so the count is that of a warm read); UmaLeituraXPath18
// gives the count of the first form of the baseline (18 fields, no NFS-e text kept).
__attribute__((noinline)) size_t UmaLeituraXPath(const TLeitorXPath& leitor, const std::string& t) {
  return leitor.Ler(t);
}
__attribute__((noinline)) int UmaLeituraComponente(TComponente& comp) { return comp.Ler(); }
// (Not the same code as UmaLeituraXPath, so that the two are never folded into one.)
__attribute__((noinline)) size_t UmaLeituraXPath18(const TLeitorXPath* leitor, const std::string& t) {
  return leitor ? leitor->Ler(t) : 0;
}

int UmaVez(int nfse) {
  const std::string& t = Texto(nfse);
  TLeitorXPath leitor;
  const size_t lidos = UmaLeituraXPath(leitor, t);
  const TLeitorXPath leitor18(Campos18(), false);
  UmaLeituraXPath18(&leitor18, t);
  TComponente comp(t);
  comp.Ler();
  const int notas = UmaLeituraComponente(comp);
  std::printf("%d NFS-e: %zu bytes read by XPath, %d NFS-e by the component\n", nfse, lidos, notas);
  return notas == nfse ? 0 : 1;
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
std::pair<double, double> RazaoIntercalada(int nfse, int Rodadas) {
  const std::string& t = Texto(nfse);
  TLeitorXPath leitor;
  TComponente comp(t);
  comp.Ler();
  const int vezes = std::max(1, 2000 / nfse);
  size_t lidos = 0;
  std::vector<double> razoes;
  for (int r = 0; r < Rodadas; ++r) {
    const double t0 = CpuDoProcesso();
    for (int i = 0; i < vezes; ++i) lidos += leitor.Ler(t);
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

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--uma-vez") return UmaVez(std::atoi(argv[2]));
  if (argc == 3 && (std::string(argv[1]) == "--pico" || std::string(argv[1]) == "--pico-xpath")) {
    xmlMemSetup(FreeContado, MallocContado, ReallocContado, StrdupContado);
    g_contando = true;
    return std::string(argv[1]) == "--pico" ? MedirPicoComponente(std::atoi(argv[2]))
                                            : MedirPicoXPath(std::atoi(argv[2]));
  }
  benchsupport::FixarCpuSePedido();
  benchmark::Initialize(&argc, argv);
  Registrar();
  benchsupport::RelatorEstatisticas reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  using benchsupport::Mediana;
  using benchsupport::Minimo;
  auto M = [&](const char* f, int n) { return reporter.Medidas(std::string(f) + "/" + std::to_string(n)); };

  // Every figure twice: the minimum over the repetitions (the run least disturbed by the
  // other loads of the machine) and their median; CPU time (this process's own work,
  // page faults included) and wall time.
  std::printf("\nbaseline: libxml2 parse + compiled XPath of the %zu fields the component reads of each NFS-e + "
              "each CompNfse's text (xmlNodeDump), in C\n",
              TLeitorXPath().campos);
  std::printf("per NFS-e: min / median of %s; ratios of the component to that baseline (parse+XPath) "
              "and to the plain parse\n", "the repetitions");
  for (int n : kTamanhos) {
    const auto *parse = M("BM_Libxml2Parse", n), *xpath = M("BM_Libxml2ParseXPath", n),
               *comp = M("BM_Componente", n);
    if (!parse || !xpath || !comp) continue;
    auto Faltas = [](const benchsupport::RelatorEstatisticas::Medida* m) {
      auto it = m->Contadores.find("faltas");
      return it == m->Contadores.end() ? 0.0 : Mediana(it->second);
    };
    std::printf("%5d NFS-e (%zu bytes): cpu %.1f / %.1f us, wall %.1f / %.1f us; to parse+XPath: cpu %.2f / %.2f, "
                "wall %.2f / %.2f; to plain parse: cpu %.2f / %.2f; page faults per NFS-e %.1f (parse+XPath %.1f)\n",
                n, Texto(n).size(), Minimo(comp->Cpu) * 1e6 / n, Mediana(comp->Cpu) * 1e6 / n,
                Minimo(comp->Real) * 1e6 / n, Mediana(comp->Real) * 1e6 / n, Minimo(comp->Cpu) / Minimo(xpath->Cpu),
                Mediana(comp->Cpu) / Mediana(xpath->Cpu), Minimo(comp->Real) / Minimo(xpath->Real),
                Mediana(comp->Real) / Mediana(xpath->Real), Minimo(comp->Cpu) / Minimo(parse->Cpu),
                Mediana(comp->Cpu) / Mediana(parse->Cpu), Faltas(comp), Faltas(xpath));
  }
  // The same read of 1,000 NFS-e saving each to its own file (the default setting).
  if (const auto *salvando = M("BM_ComponenteSalvando", 1000), *xpath = M("BM_Libxml2ParseXPath", 1000),
      *comp = M("BM_Componente", 1000);
      salvando && xpath && comp)
    std::printf(" 1000 NFS-e, each also saved to its file: cpu %.1f / %.1f us, wall %.1f / %.1f us per NFS-e; "
                "to parse+XPath: cpu %.2f / %.2f, wall %.2f / %.2f; to the read without files: wall %.2f / %.2f\n",
                Minimo(salvando->Cpu) * 1e3, Mediana(salvando->Cpu) * 1e3, Minimo(salvando->Real) * 1e3,
                Mediana(salvando->Real) * 1e3, Minimo(salvando->Cpu) / Minimo(xpath->Cpu),
                Mediana(salvando->Cpu) / Mediana(xpath->Cpu), Minimo(salvando->Real) / Minimo(xpath->Real),
                Mediana(salvando->Real) / Mediana(xpath->Real), Minimo(salvando->Real) / Minimo(comp->Real),
                Mediana(salvando->Real) / Mediana(comp->Real));
  // Growth from 1,000 to 10,000 NFS-e, of the component and, for comparison, of the
  // baselines on the same machine in the same run (10.00 is linear).
  for (const char* f : {"BM_Componente", "BM_Libxml2ParseXPath", "BM_Libxml2Parse"}) {
    const auto *mil = M(f, 1000), *dezmil = M(f, 10000);
    if (!mil || !dezmil) continue;
    std::printf("growth 1,000 -> 10,000 NFS-e, %-22s cpu %.2f / %.2f, wall %.2f / %.2f%s\n", f,
                Minimo(dezmil->Cpu) / Minimo(mil->Cpu), Mediana(dezmil->Cpu) / Mediana(mil->Cpu),
                Minimo(dezmil->Real) / Minimo(mil->Real), Mediana(dezmil->Real) / Mediana(mil->Real),
                std::string(f) == "BM_Componente" ? " (target <= 12.00)" : "");
  }
  // Per size: the interleaved CPU ratio to parse+XPath and the peak memory of one read;
  // then how the peak grows with the answer from the smallest to the largest (a read's
  // fixed cost, which is most of the smallest one's, taken out).
  std::map<int, TPico> picos;
  for (int n : kTamanhos) {
    if (!M("BM_Componente", n)) continue;
    const auto [minimo, mediana] = RazaoIntercalada(n, 9);
    const TPico comp = picos[n] = Pico("--pico", n), xpath = Pico("--pico-xpath", n);
    std::printf("%5d NFS-e: interleaved cpu ratio to parse+XPath min %.2f / median %.2f (target <= 1.30); "
                "peak memory of one read, to the answer's %zu bytes: live heap %.2fx (%lld kB; target <= 5.00), "
                "resident %.2fx (%ld kB); parse+XPath: live heap %.2fx, resident %.2fx\n",
                n, minimo, mediana, Texto(n).size(), comp.Heap, comp.KbHeap, comp.Rss, comp.KbRss, xpath.Heap,
                xpath.Rss);
  }
  if (picos.size() > 1) {
    const auto& [n0, p0] = *picos.begin();
    const auto& [n1, p1] = *picos.rbegin();
    const double bytes = static_cast<double>(Texto(n1).size()) - static_cast<double>(Texto(n0).size());
    const double porByte = static_cast<double>(p1.KbHeap - p0.KbHeap) * 1024.0 / bytes;
    std::printf("peak memory from %d to %d NFS-e: %.2f bytes of live heap more for each byte more of answer "
                "(target <= 5.00), over a fixed %.0f kB\n",
                n0, n1, porByte,
                static_cast<double>(p0.KbHeap) - porByte * static_cast<double>(Texto(n0).size()) / 1024.0);
  }
  benchmark::Shutdown();
  return 0;
}
