// Every family with a layout of its own (and the ABRASF kits through a family of each):
// a description with a line break is written as the family's break text, read back as
// a line break and written again the same; the document the writer made loads as one
// invoice; reading it twice into one invoice leaves its lists as the document gives
// them; every field a varied invoice's document states comes back when it is read, and
// the document written again is the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderBase.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// A field the family's document states but cannot give back as the invoice held it, and
// why (the layout's own form of it).
struct CampoQueNaoVolta {
  const char* Campo;  // the RPS INI form's name, list numbers left out ("Itens.Quantidade")
  const char* Motivo;
};

struct Familia {
  const char* Provedor;
  const char* Versao;
  std::vector<CampoQueNaoVolta> NaoVolta = {};
};

// Reasons shared by several layouts.
constexpr const char* kSoData = "the layout holds the issue date without its time";
constexpr const char* kItemEmDigitos = "the layout writes the service-list item as its digits (1401)";
constexpr const char* kDocumentoComMascara = "the layout writes the CNPJ/CPF with its punctuation";
constexpr const char* kCnaeNoveDigitos = "CodigoAtividade holds the CNAE padded with zeros to nine digits";
constexpr const char* kCnaeComMascara = "the layout writes the CNAE with its mask (96.0.2-5.01)";
constexpr const char* kAliquotaFracao =
    "the layout states the item's rate as a fraction (0.0500 for 5%), read as stated";
constexpr const char* kLocalWebFisco =
    "loc \"0000\" states only that the service is taxed where the provider is established";
constexpr const char* kEnderecoExterior =
    "the address abroad is one text (EnderecoCompletoExterior), read back into the street";
constexpr const char* kDescricaoInfisc =
    "the reader shows an item as \"<cServ> - <xServ>\"; the writer takes the code off again";
constexpr const char* kRegimeInfisc =
    "regimeTrib has codes only for Simples Nacional, ME/EPP and the other regimes";

const std::vector<CampoQueNaoVolta> kWebFisco = {
    {"IdentificacaoRps.DataEmissao", kSoData},
    {"Prestador.CNPJ", kDocumentoComMascara},
    {"Tomador.CNPJCPF", kDocumentoComMascara},
    {"Prestador.CodigoMunicipio", kLocalWebFisco},
    {"Servico.MunicipioIncidencia", kLocalWebFisco},
};
const std::vector<CampoQueNaoVolta> kDSF = {
    {"Servico.CodigoCnae", kCnaeNoveDigitos},
    {"Servico.Discriminacao", "the layout describes the services by item: an invoice without items is written as one "
                              "item of its description, and read back as that item"}};
const std::vector<CampoQueNaoVolta> kSigISS = {{"Servico.ItemListaServico", kItemEmDigitos}};

// The families whose writer and reader are their own, by class (Intertec on Giap's, and
// Facundo, FGMaiss, PriMax and Sam on WebFisco's classes; Centi's reader over the ABRASF 2
// writer; Fisco's, whose reader reads its answers' dates day first and its RPS's year
// first); the ABRASF kits of both versions through Betha 1.00 (which also writes
// OutrasInformacoes) and ABase 2.04. With each, the fields its document states in a form
// that does not give the invoice's value back, and why.
// Not here: the families whose reader reads no RPS of theirs (Siappa, ISSCambe and
// Prescon read only the NFS-e; CTA and CTAConsult only the kind and link; Aspec, eISS and
// XTRTecnologia the shared JSON form of the REST families, not their own RPS). Of the ABRASF
// families of the emitter's names, Saatri is not here (its declaration's Id takes the RPS's
// identification once the component holds more than one invoice, as it does after a read,
// so the document written again differs), nor Publica (its installments are read without
// their count, and the RPS INI form writes installments only with a count).
const std::vector<Familia>& FamiliasComLayoutProprio() {
  static const std::vector<Familia> f = {
      {"Agili", "",
       {{"IdentificacaoRps.DataEmissao", kSoData},
        {"Servico.CodigoCnae", kCnaeComMascara},
        {"Itens.CodigoCnae", kCnaeComMascara},
        {"Itens.CodServico", "ItemLei116 holds the item's code as a service-list item (14.01)"}}},
      {"AssessorPublico", ""},
      {"Bauhaus", ""},
      {"Conam", "",
       {{"Tomador.Telefone", "the taker's telephone is written as its last eight digits"},
        {"Tomador.xMunicipio", "municipality names are written in capitals without accents"}}},
      {"EL", "",
       {{"Itens.Aliquota", kAliquotaFracao},
        {"RpsSubstituido.Numero", "the substituted RPS is one Id, number and series joined: a series of digits "
                                  "reads as part of the number"},
        {"RpsSubstituido.Serie", "the substituted RPS is one Id, number and series joined: a series of digits "
                                 "reads as part of the number"}}},
      {"Equiplano", ""},
      {"GeisWeb", "", {{"IdentificacaoRps.DataEmissao", kSoData}, {"Servico.ItemListaServico", kItemEmDigitos}}},
      {"Giap", "1.00", {{"Servico.ItemListaServico", kItemEmDigitos}}},
      {"Giap", "1.01"},
      {"Governa", ""},
      {"IPM", "1.00", {{"Itens.ItemListaServico", kItemEmDigitos}}},
      {"IPM", "1.01", {{"Itens.ItemListaServico", kItemEmDigitos}}},
      {"ISSDSF", "", kDSF},
      {"ISSCampinas", "1.00", kDSF},
      {"Siat", "", kDSF},
      {"ISSSaoPaulo", "", {{"IdentificacaoRps.DataEmissao", kSoData}, {"Servico.ItemListaServico", kItemEmDigitos}}},
      {"RLZ", "", {{"IdentificacaoRps.DataEmissao", kSoData}}},
      {"SigISS", "1.00", kSigISS},
      {"SigISS", "1.01", kSigISS},
      {"SigISS", "1.03", kSigISS},
      {"SigISSWeb", "",
       {{"IdentificacaoRps.DataEmissao", kSoData},
        {"Servico.CodigoPais", "exterior_prestacao_servico states only whether the service was rendered abroad: "
                               "kept as the service's address marked abroad"}}},
      {"Simple", "", {{"IdentificacaoRps.DataEmissao", kSoData}}},
      {"SmarAPD", "",
       {{"IdentificacaoRps.DataEmissao", kSoData},
        {"IdentificacaoRps.Competencia", "fatorgerador holds the month and year of the competence"}}},
      {"Smart4", "",
       {{"Servico.CodigoMunicipio", "LOCAL \"D\" states only that the service was rendered where its tax is due, "
                                    "\"F\" that it was rendered elsewhere (kept as its place)"},
        {"Servico.MunicipioIncidencia", "LOCAL \"D\" states only that the service was rendered where its tax is due"}}},
      {"SoftPlan", "",
       {{"IdentificacaoRps.DataEmissao", kSoData},
        {"Itens.Aliquota", kAliquotaFracao},
        {"Itens.CodigoCnae", "idCNAE holds the item's activity, read back as the activity's id (idCnae)"}}},
      {"WebFisco", "", kWebFisco},
      {"Facundo", "", kWebFisco},
      {"eGoverneISS", ""},
      {"Betha", "1.00"},
      // The ABRASF families of the emitter's names, at the versions its municipalities use.
      {"Betha", "2.02"},
      {"Coplan", "2.01"},
      {"Fiorilli", "2.01"},
      {"ISSNet", "1.00"},
      {"ISSRio", ""},
      {"WebISS", ""},
      {"ABase", "2.04",
       {{"Tomador.Logradouro", kEnderecoExterior},
        {"Tomador.Numero", kEnderecoExterior},
        {"Tomador.Bairro", kEnderecoExterior},
        {"Tomador.xMunicipio", kEnderecoExterior}}},
      {"ISSBarueri", ""},
      {"ISSLencois", "",
       {{"IdentificacaoRps.DataEmissao", kSoData},
        {"Prestador.CNPJ", "Particular states only whether the issuer is a company: kept as its kind"}}},
      {"ISSMap", ""},
      {"Infisc", "1.00", {{"Itens.Descricao", kDescricaoInfisc}, {"Prestador.Regime", kRegimeInfisc}}},
      {"Infisc", "1.01", {{"Itens.Descricao", kDescricaoInfisc}, {"Prestador.Regime", kRegimeInfisc}}},
      {"Centi", ""},
      {"Intertec", "", {{"Servico.ItemListaServico", kItemEmDigitos}}},
      {"PriMax", "", kWebFisco},
      {"Sam", "", kWebFisco},
      {"FGMaiss", "", kWebFisco},
      {"Fisco", ""},
  };
  return f;
}

// The texts that may hold lines, as the invoice keeps them.
std::vector<std::string*> Textos(TNFSe& n) {
  std::vector<std::string*> r = {&n.Servico.Discriminacao, &n.OutrasInformacoes, &n.InformacoesComplementares};
  for (int i = 0; i < n.Servico.ItemServico.Count(); ++i) r.push_back(&n.Servico.ItemServico.Items(i)->Descricao);
  return r;
}

std::string Nome(const Familia& f) { return std::string(f.Provedor) + (*f.Versao ? std::string(" ") + f.Versao : ""); }

void ConferirIdaEVolta(const Familia& f) {
    OpcoesCenario o;
    o.Provedor = f.Provedor;
    o.Versao = f.Versao;
    // The namespaces some families take from the catalogue.
    o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
    Cenario s(o);
    TNotasFiscais& notas = s.c.NotasFiscais();
    // The component's marker of a line break is the default, "|".
    ASSERT_EQ(s.c.Configuracoes().WebServices().QuebradeLinha, "|");
    TNFSe& n = s.NovaNota("10");
    n.Servico.Discriminacao = "ação\nsegunda";
    n.OutrasInformacoes = "observação\r\nfinal";
    n.InformacoesComplementares = "informação\ncomplementar";
    TItemServicoCollectionItem& item = *n.Servico.ItemServico.New();
    item.Descricao = "corte\nescova";
    item.ItemListaServico = "1.01";
    item.Quantidade = 1;
    item.ValorUnitario = 100;
    item.ValorTotal = 100;
    item.BaseCalculo = 100;
    item.Aliquota = 5;
    item.ValorISS = 5;
    const std::string primeiro = notas.Items(0)->GerarXML();
    ASSERT_FALSE(primeiro.empty());

    // The document the writer made is one invoice, read with every text's lines.
    ASSERT_TRUE(notas.LoadFromString(primeiro)) << notas.ErroCarga << "\n" << primeiro;
    ASSERT_EQ(notas.Count(), 2) << primeiro;
    TNFSe& lida = notas.Items(1)->NFSe();
    // Neither the component's marker nor the family's break text is left in a text.
    const std::string quebra = s.c.Provider()->GetConfigGeral().QuebradeLinha;
    const bool quebraEhLinha = quebra.find_first_of("\r\n") != std::string::npos;
    bool algumaLinha = false;
    for (const std::string* t : Textos(lida)) {
      EXPECT_EQ(t->find('|'), std::string::npos) << *t << "\n" << primeiro;
      if (!quebraEhLinha) {
        EXPECT_EQ(t->find(quebra), std::string::npos) << *t << "\n" << primeiro;
      }
      algumaLinha = algumaLinha || t->find('\n') != std::string::npos;
    }
    EXPECT_TRUE(algumaLinha) << primeiro;

    // Written again with the texts as read: the same document.
    const std::vector<std::string*> lidos = Textos(lida);
    const std::vector<std::string*> originais = Textos(n);
    for (size_t i = 0; i < originais.size() && i < lidos.size(); ++i)
      if (!lidos[i]->empty()) *originais[i] = *lidos[i];
    EXPECT_EQ(notas.Items(0)->GerarXML(), primeiro);

    // Read twice into one invoice: its items are the document's, once.
    const int itens = lida.Servico.ItemServico.Count();
    ASSERT_TRUE(notas.Items(1)->LerXML(primeiro));
    EXPECT_EQ(notas.Items(1)->NFSe().Servico.ItemServico.Count(), itens);
}

TEST(IdaEVoltaFamilias, DescriptionWithALineBreakIsWrittenReadAndWrittenAgainTheSame) {
  for (const Familia& f : FamiliasComLayoutProprio()) {
    SCOPED_TRACE(Nome(f));
    try {
      ConferirIdaEVolta(f);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

// ---------------------------------------------------------------------------
// Every field the writer wrote comes back.
//
// The invoices are compared through the RPS INI form (TNFSeWClass::GerarIniRps), which
// holds every field of the model by name, written with the model's own codes (those of
// a family without codes of its own), so that the form gives the invoice back whole.
// Which fields a family's document states is found by writing again: a field whose
// value, given back its default, changes the document is stated by it, and must come
// back equal when the document is read; the others have no place in the layout. The
// invoices use the forms the layouts keep (digits of documents and postal codes, texts
// without accents, amounts of two decimals), so that a difference is a loss, not a
// formatting.

// The INI form writes the current moment for a date the invoice lacks; with the clock at
// the zero date a lacking date stays lacking when the form is read.
class RelogioFixo : public platform::IVexaClock {
public:
  TDateTime Now() override { return 0; }
};

RelogioFixo& Relogio() {
  static RelogioFixo r;
  return r;
}

using Campos = std::map<std::string, std::string>;  // "Secao.Chave" -> value

Campos CamposDoIni(const TMemIniFile& ini) {
  Campos r;
  for (const std::string& s : ini.ReadSections())
    for (const std::string& k : ini.ReadSection(s)) r[s + "." + k] = ini.ReadString(s, k, "");
  return r;
}

// The name of a field without the number of its list element ("Itens002.Quantidade"
// gives "Itens.Quantidade").
std::string NomeGenerico(const std::string& campo) {
  const size_t ponto = campo.find('.');
  size_t fim = ponto;
  while (fim > 0 && campo[fim - 1] >= '0' && campo[fim - 1] <= '9') --fim;
  return campo.substr(0, fim) + campo.substr(ponto);
}

TVexaNFSeXProvider& Provedor(Cenario& s) { return dynamic_cast<TVexaNFSeXProvider&>(*s.c.Provider()); }

// The RPS INI form of an invoice, and its reading, with the model's codes: through the
// provider of a family without codes of its own.
class FormaIni {
public:
  FormaIni() : cenario_(Opcoes()) {}

  TMemIniFile De(TNFSe& n) {
    std::unique_ptr<TNFSeWClass> w = Provedor(cenario_).CriarGeradorXml(n);
    w->NFSe = &n;
    w->Relogio = &Relogio();
    TMemIniFile ini;
    ini.SetText(w->GerarIniRps());
    return ini;
  }

  // Into a new invoice; cNFSe, which the form does not hold, given.
  void Ler(TMemIniFile& ini, TNFSe& n, int cNFSe) {
    std::unique_ptr<TNFSeRClass> r = Provedor(cenario_).CriarLeitorXml(n);
    r->NFSe = &n;
    r->Relogio = &Relogio();
    r->TNFSeRClass::LerIniRps(ini);  // the base form, whatever form of its own a family has
    n.cNFSe = cNFSe;
  }

private:
  static OpcoesCenario Opcoes() {
    OpcoesCenario o;
    o.Provedor = "ABase";
    o.Versao = "2.04";
    return o;
  }
  Cenario cenario_;
};

std::string XmlDe(IVexaNFSeXProvider& p, TNFSe& n) {
  std::string xml, alertas;
  try {
    p.GerarXml(n, xml, alertas);
  } catch (const std::exception& e) {
    return std::string("<exceção: ") + e.what() + ">";
  }
  return xml;
}

// Where two documents part: a stretch of each around their first difference.
std::string Diferenca(const std::string& a, const std::string& b) {
  if (a == b) return "";
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t inicio = i > 60 ? i - 60 : 0;
  return "\n  ..." + a.substr(inicio, 160) + "\n  ..." + b.substr(inicio, 160);
}

// The value each field has in an invoice nobody filled (one element in every list),
// by generic name; a field missing here is written only when filled.
Campos Padroes(FormaIni& forma) {
  TNFSe n;
  n.Servico.ItemServico.New();
  n.Servico.Deducao.New();
  n.Servico.Imposto.New();
  n.Despesa.New();
  n.CondicaoPagamento.Parcelas.New();
  n.Genericos.New();
  n.email.New();
  n.Quartos.New();
  Campos r;
  for (const auto& [campo, valor] : CamposDoIni(forma.De(n))) r[NomeGenerico(campo)] = valor;
  return r;
}

// The fields of AIni (the invoice the document AXml was written from by the provider p)
// that the document states.
std::vector<std::string> CamposEscritos(IVexaNFSeXProvider& p, FormaIni& forma, const TMemIniFile& AIni,
                                        int cNFSe, const std::string& AXml) {
  const Campos padroes = Padroes(forma);
  std::vector<std::string> r;
  for (const auto& [campo, valor] : CamposDoIni(AIni)) {
    const auto padrao = padroes.find(NomeGenerico(campo));
    if (padrao != padroes.end() && padrao->second == valor) continue;
    TMemIniFile ini(AIni);
    const size_t ponto = campo.find('.');
    const std::string secao = campo.substr(0, ponto), chave = campo.substr(ponto + 1);
    if (padrao == padroes.end())
      ini.DeleteKey(secao, chave);
    else
      ini.WriteString(secao, chave, padrao->second);
    TNFSe n;
    forma.Ler(ini, n, cNFSe);
    if (XmlDe(p, n) != AXml) r.push_back(campo);
  }
  return r;
}

struct CasoNota {
  const char* Nome;
  void (*Preencher)(TNFSe&);
};

void Item(TNFSe& n, const std::string& Descricao, double Quantidade, double ValorUnitario, double Aliquota) {
  TItemServicoCollectionItem& i = *n.Servico.ItemServico.New();
  i.Descricao = Descricao;
  i.ItemListaServico = "14.01";
  i.CodServ = "1401";
  i.Quantidade = Quantidade;
  i.ValorUnitario = ValorUnitario;
  i.ValorTotal = Quantidade * ValorUnitario;
  i.BaseCalculo = i.ValorTotal;
  i.Aliquota = Aliquota;
  i.ValorISS = i.BaseCalculo * Aliquota / 100;
}

// An address in the test municipality's centre.
void EnderecoNoMunicipio(TEndereco& e, const char* Logradouro, const char* Numero, const char* CEP) {
  e.Endereco = Logradouro;
  e.Numero = Numero;
  e.Bairro = "CENTRO";
  e.CodigoMunicipio = std::to_string(kMunicipioTeste);
  e.xMunicipio = "Cidade Teste";
  e.UF = "SP";
  e.CEP = CEP;
}

// One service, ISS paid by the provider, a taker with CPF in the municipality.
void NotaSimples(TNFSe& n) {
  n.IdentificacaoRps.Numero = "25";
  n.IdentificacaoRps.Serie = "1";
  n.IdentificacaoRps.Tipo = trRPS;
  n.DataEmissao = EncodeDateTime(2024, 3, 15, 10, 30, 0);
  n.DataEmissaoRps = n.DataEmissao;
  n.Competencia = EncodeDate(2024, 3, 15);
  n.NaturezaOperacao = no1;
  n.StatusRps = srNormal;
  n.OptanteSimplesNacional = snNao;
  n.Prestador.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  n.Prestador.IdentificacaoPrestador.InscricaoMunicipal = "12345";
  n.Prestador.RazaoSocial = "PRESTADORA TESTE LTDA";
  n.Prestador.NomeFantasia = "SALAO TESTE";
  EnderecoNoMunicipio(n.Prestador.Endereco, "RUA DO PRESTADOR", "100", "01001000");
  n.Prestador.Contato.Telefone = "1133334444";
  n.Prestador.Contato.Email = "prestador@teste.com.br";
  n.Servico.ItemListaServico = "14.01";
  n.Servico.CodigoCnae = "9602501";
  n.Servico.CodigoTributacaoMunicipio = "960250100";
  n.Servico.Discriminacao = "Corte de cabelo";
  n.Servico.CodigoMunicipio = std::to_string(kMunicipioTeste);
  n.Servico.MunicipioIncidencia = kMunicipioTeste;
  n.Servico.Valores.ValorServicos = 100;
  n.Servico.Valores.BaseCalculo = 100;
  n.Servico.Valores.Aliquota = 5;
  n.Servico.Valores.ValorIss = 5;
  n.Servico.Valores.ValorLiquidoNfse = 100;
  n.Servico.Valores.IssRetido = stNormal;
  n.Tomador.IdentificacaoTomador.CpfCnpj = "12345678909";
  n.Tomador.IdentificacaoTomador.Tipo = tpPF;
  n.Tomador.RazaoSocial = "CLIENTE TESTE";
  EnderecoNoMunicipio(n.Tomador.Endereco, "RUA A", "1", "01002000");
  n.Tomador.Endereco.Complemento = "SALA 2";
  n.Tomador.Contato.Telefone = "11987654321";
  n.Tomador.Contato.Email = "cliente@teste.com.br";
  Item(n, "Corte de cabelo", 1, 100, 5);
}

// The simple invoice as the start of another: its own RPS number, no service item yet.
void OutraNota(TNFSe& n, const char* Numero) {
  NotaSimples(n);
  n.IdentificacaoRps.Numero = Numero;
  n.Servico.ItemServico.Clear();
}

// Three services of two units each, ISS withheld by the taker (a company), an
// intermediary, a deduction, discounts, federal withholdings and a construction work.
void NotaRetida(TNFSe& n) {
  OutraNota(n, "26");
  Item(n, "Escova", 2, 100, 5);
  Item(n, "Coloracao", 2, 100, 5);
  Item(n, "Manicure", 2, 100, 5);
  // Each service its own activity.
  n.Servico.ItemServico.Items(0)->CodigoCnae = "9602501";
  n.Servico.ItemServico.Items(1)->CodigoCnae = "9602501";
  n.Servico.ItemServico.Items(2)->CodigoCnae = "9602502";
  n.Servico.Discriminacao = "Escova, coloracao e manicure";
  n.Servico.ResponsavelRetencao = rtTomador;
  n.NaturezaOperacao = no2;
  TValores& v = n.Servico.Valores;
  v.IssRetido = stRetencao;
  v.ValorServicos = 600;
  v.ValorDeducoes = 30;
  v.JustificativaDeducao = "Material aplicado";
  TDeducaoCollectionItem& d = *n.Servico.Deducao.New();
  d.DeducaoPor = dpValor;
  d.TipoDeducao = tdMateriais;
  d.ValorDeduzir = 30;
  v.DescontoIncondicionado = 20;
  v.DescontoCondicionado = 10;
  v.BaseCalculo = 550;
  v.Aliquota = 5;
  v.ValorIss = 27.5;
  v.ValorIssRetido = 27.5;
  v.AliquotaPis = 0.65;
  v.ValorPis = 3.9;
  v.AliquotaCofins = 3;
  v.ValorCofins = 18;
  v.AliquotaInss = 11;
  v.ValorInss = 66;
  v.AliquotaIr = 1.5;
  v.ValorIr = 9;
  v.AliquotaCsll = 1;
  v.ValorCsll = 6;
  v.OutrasRetencoes = 1;
  v.RetencoesFederais = 102.9;
  v.ValorLiquidoNfse = 438.6;
  n.Tomador.IdentificacaoTomador.CpfCnpj = "11444777000161";
  n.Tomador.IdentificacaoTomador.Tipo = tpPJdoMunicipio;
  n.Tomador.IdentificacaoTomador.InscricaoMunicipal = "67890";
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "110042490114";
  n.Tomador.RazaoSocial = "EMPRESA TOMADORA LTDA";
  n.Intermediario.Identificacao.CpfCnpj = "98765432100";
  n.Intermediario.Identificacao.InscricaoMunicipal = "54321";
  n.Intermediario.RazaoSocial = "INTERMEDIARIO TESTE";
  n.ConstrucaoCivil.CodigoObra = "OBRA123";
  n.ConstrucaoCivil.Art = "ART456";
  n.RegimeEspecialTributacao = retMicroempresaMunicipal;
  n.OutrasInformacoes = "Pedido 789";
}

// A taker abroad, with its country, a service exported (rendered abroad, no municipality
// of incidence) by a provider of the Simples Nacional; two services of different rates.
void NotaExterior(TNFSe& n) {
  OutraNota(n, "27");
  Item(n, "Consultoria", 1, 300, 2);
  Item(n, "Treinamento", 3, 50, 3);
  n.Servico.Discriminacao = "Consultoria e treinamento";
  n.Servico.ExigibilidadeISS = exiExportacao;
  n.Servico.CodigoPais = 639;
  n.Servico.MunicipioIncidencia = 0;
  n.OptanteSimplesNacional = snSim;
  n.RegimeEspecialTributacao = retSimplesNacional;
  TValores& v = n.Servico.Valores;
  v.ValorServicos = 450;
  v.BaseCalculo = 450;
  v.Aliquota = 2;
  v.ValorIss = 9;
  v.ValorLiquidoNfse = 450;
  TDadosTomador& t = n.Tomador;
  t.IdentificacaoTomador.CpfCnpj = "";
  t.IdentificacaoTomador.Tipo = tpPJforaPais;
  t.IdentificacaoTomador.DocEstrangeiro = "P1234567";
  t.IdentificacaoTomador.Nif = "P1234567";
  t.RazaoSocial = "CLIENTE DEL EXTERIOR SA";
  t.Endereco.Endereco = "AVENIDA CORRIENTES";
  t.Endereco.Numero = "5";
  t.Endereco.Complemento = "";
  t.Endereco.Bairro = "SAN NICOLAS";
  t.Endereco.CodigoMunicipio = "9999999";
  t.Endereco.xMunicipio = "BUENOS AIRES";
  t.Endereco.UF = "EX";
  t.Endereco.CEP = "";
  t.Endereco.CodigoPais = 639;
  t.Endereco.xPais = "ARGENTINA";
  t.Contato.Telefone = "";
  t.TomadorExterior = snSim;
}

// An RPS that replaces another, with the details of a construction work, instalments, an
// expense, a carrier and the texts and identifiers the layouts carry beside the service.
void NotaSubstituta(TNFSe& n) {
  OutraNota(n, "28");
  n.RpsSubstituido.Numero = "20";
  n.RpsSubstituido.Serie = "1";
  n.RpsSubstituido.Tipo = trRPS;
  n.NfseSubstituida = "120";
  n.Competencia = EncodeDate(2024, 2, 29);
  n.OutrasInformacoes = "Substitui a nota 120";
  n.InformacoesComplementares = "Atendimento a domicilio";
  n.EqptoRecibo = "ECF1";
  n.IncentivadorCultural = snSim;
  n.Producao = snNao;
  n.Prestador.IdentificacaoPrestador.InscricaoEstadual = "110042490114";
  n.Prestador.Contato.xSite = "www.salao.com.br";
  n.Tomador.Endereco.TipoLogradouro = "RUA";
  Item(n, "Penteado", 1, 120, 5);
  n.Servico.ItemServico.Items(0)->DescontoIncondicionado = 5;
  n.Servico.Discriminacao = "Penteado";
  TValores& v = n.Servico.Valores;
  v.ValorServicos = 120;
  v.DescontoIncondicionado = 5;
  v.BaseCalculo = 115;
  v.ValorIss = 5.75;
  v.ValorLiquidoNfse = 115;
  v.ValorRepasse = 10;
  TDadosConstrucaoCivil& c = n.ConstrucaoCivil;
  c.CodigoObra = "OBRA9";
  c.Art = "ART9";
  c.nCei = "123456789012";
  c.nProj = "PROJ1";
  c.nMatri = "MAT1";
  c.Endereco.Endereco = "RUA DA OBRA";
  c.Endereco.Numero = "50";
  c.Endereco.Bairro = "CENTRO";
  c.Endereco.xMunicipio = "Cidade Teste";
  c.Endereco.UF = "SP";
  c.Endereco.CEP = "01003000";
  n.CondicaoPagamento.Condicao = cpAPrazo;
  n.CondicaoPagamento.QtdParcela = 2;
  for (int i = 1; i <= 2; ++i) {
    TParcelasCollectionItem& p = *n.CondicaoPagamento.Parcelas.New();
    p.Condicao = cpAPrazo;
    p.Parcela = std::to_string(i);
    p.DataVencimento = EncodeDate(2024, 3 + i, 15);
    p.Valor = 57.5;
  }
  TDespesaCollectionItem& d = *n.Despesa.New();
  d.nItemDesp = "1";
  d.xDesp = "Deslocamento";
  d.dDesp = EncodeDate(2024, 3, 14);
  d.vDesp = 15;
  TDadosTransportadora& t = n.Transportadora;
  t.xNomeTrans = "TRANSPORTES TESTE";
  t.xCpfCnpjTrans = "11444777000161";
  t.xEndTrans = "RUA DO TRANSPORTE";
  t.cMunTrans = kMunicipioTeste;
  t.xMunTrans = "Cidade Teste";
  t.xUFTrans = "SP";
  t.vTipoFreteTrans = tfTomador;
}

// The simple invoice without service items: the service alone states what it is.
void NotaSemItens(TNFSe& n) { OutraNota(n, "29"); }

const std::vector<CasoNota>& CasosNota() {
  static const std::vector<CasoNota> c = {{"simples", NotaSimples},
                                          {"retida", NotaRetida},
                                          {"exterior", NotaExterior},
                                          {"substituta", NotaSubstituta},
                                          {"sem itens", NotaSemItens}};
  return c;
}

// Writes the invoice of k with the family f, reads the document back and writes it
// again. Every field the document states must come back equal, unless the family lists
// it (those listed that did not come back are added to Usadas).
void ConferirCampos(const Familia& f, const CasoNota& k, std::set<std::string>& Usadas) {
  OpcoesCenario o;
  o.Provedor = f.Provedor;
  o.Versao = f.Versao;
  o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
  Cenario s(o);
  FormaIni forma;
  TNotasFiscais& notas = s.c.NotasFiscais();
  TNFSe& n = notas.New()->NFSe();
  k.Preencher(n);
  const std::string xml = notas.Items(0)->GerarXML();
  ASSERT_FALSE(xml.empty());
  // The invoice as the writer left it (identifiers it sets included), which its INI form
  // holds whole: written from the form, the same document.
  const TMemIniFile original = forma.De(n);
  {
    TMemIniFile ini(original);
    TNFSe copia;
    forma.Ler(ini, copia, n.cNFSe);
    ASSERT_EQ(Diferenca(XmlDe(*s.c.Provider(), copia), xml), "") << "the RPS INI form does not hold the invoice";
  }
  const std::vector<std::string> escritos = CamposEscritos(*s.c.Provider(), forma, original, n.cNFSe, xml);

  ASSERT_TRUE(notas.LoadFromString(xml)) << notas.ErroCarga << "\n" << xml;
  ASSERT_EQ(notas.Count(), 2) << xml;
  TNFSe& lida = notas.Items(1)->NFSe();
  const TMemIniFile releitura = forma.De(lida);
  const Campos antes = CamposDoIni(original), depois = CamposDoIni(releitura);
  // Every field the document states comes back, unless the family lists it; even then
  // the document written again from what was read is the same: a reader keeps what the
  // document states (where the model has no field for it, in the nearest one that the
  // writer states it from again).
  for (const std::string& campo : escritos) {
    const std::string generico = NomeGenerico(campo);
    const auto lido = depois.find(campo);
    const std::string valorLido = lido == depois.end() ? "<ausente>" : lido->second;
    if (valorLido == antes.at(campo)) continue;
    const bool previsto = std::any_of(f.NaoVolta.begin(), f.NaoVolta.end(),
                                      [&](const CampoQueNaoVolta& c) { return generico == c.Campo; });
    if (!previsto) {
      ADD_FAILURE() << campo << ": written " << antes.at(campo) << ", read back " << valorLido << "\n" << xml;
      continue;
    }
    Usadas.insert(generico);
  }
  EXPECT_EQ(Diferenca(notas.Items(1)->GerarXML(), xml), "") << "written again, the document differs from the first";
}

// One test for each family (the whole table takes seconds), so that the suite's entries
// share the families.
class IdaEVoltaDaFamilia : public testing::TestWithParam<Familia> {};

TEST_P(IdaEVoltaDaFamilia, EveryFieldTheWriterWroteIsReadBackAndWrittenAgainTheSame) {
  const Familia& f = GetParam();
  std::set<std::string> usadas;
  for (const CasoNota& k : CasosNota()) {
    SCOPED_TRACE(k.Nome);
    try {
      ConferirCampos(f, k, usadas);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
  // An exception no invoice needs would hide the loss it names if one appeared.
  for (const CampoQueNaoVolta& c : f.NaoVolta)
    EXPECT_TRUE(usadas.count(c.Campo)) << c.Campo << " comes back: drop it from the family's list";
}

INSTANTIATE_TEST_SUITE_P(Familias, IdaEVoltaDaFamilia, testing::ValuesIn(FamiliasComLayoutProprio()),
                         [](const testing::TestParamInfo<Familia>& i) {
                           std::string nome = Nome(i.param);
                           for (char& c : nome)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return nome;
                         });

// A scene of the family with the simple invoice, its taker's document and kind as given.
std::unique_ptr<Cenario> CenarioComTomador(const char* AProvedor, const char* ADocumento, TTipoPessoa ATipo) {
  OpcoesCenario o;
  o.Provedor = AProvedor;
  o.NameSpace = o.XMLNameSpace = {"http://servico.cidade.teste/", "http://servico.cidade.teste/"};
  auto s = std::make_unique<Cenario>(o);
  TNFSe& n = s->c.NotasFiscais().New()->NFSe();
  NotaSimples(n);
  n.Tomador.IdentificacaoTomador.CpfCnpj = ADocumento;
  n.Tomador.IdentificacaoTomador.Tipo = ATipo;
  return s;
}

// The taker's kind is the one its document states: a CPF taker goes out as a person
// whatever Tipo says (nothing, as an invoice built from the CPF alone holds it, or a
// company), is read back as a person with the CPF's 11 digits and is written again the
// same; a CNPJ taker likewise as a company.
TEST(IdaEVoltaFamilias, TheTakersKindIsTheOneItsDocumentStates) {
  struct Caso {
    const char* Documento;
    TTipoPessoa Tipo;
    bool Pessoa;
    bool SoSigISSWeb = false;  // Bauhaus writes the document as it is and reads its digits
  };
  const std::vector<Caso> casos = {{"52998224725", tpPFNaoIdentificada, true},
                                   {"52998224725", tpPJdoMunicipio, true},
                                   {"529.982.247-25", tpPJforaMunicipio, true, true},
                                   {"11222333000181", tpPF, false}};
  // The kind as each layout writes it.
  const std::vector<std::pair<const char*, std::function<std::string(bool)>>> familias = {
      {"Bauhaus", [](bool p) { return std::string("\"TipoPessoa\":\"") + (p ? "F" : "J") + "\""; }},
      {"SigISSWeb", [](bool p) { return std::string("<pessoa_destinatario>") + (p ? "F" : "J") + "<"; }}};
  for (const auto& [provedor, tipoEscrito] : familias) {
    for (const Caso& c : casos) {
      if (c.SoSigISSWeb && std::string(provedor) != "SigISSWeb") continue;
      SCOPED_TRACE(std::string(provedor) + " " + c.Documento + " " + std::to_string(c.Tipo));
      const auto s = CenarioComTomador(provedor, c.Documento, c.Tipo);
      TNotasFiscais& notas = s->c.NotasFiscais();
      const std::string xml = notas.Items(0)->GerarXML();
      EXPECT_NE(xml.find(tipoEscrito(c.Pessoa)), std::string::npos) << xml;
      ASSERT_TRUE(notas.LoadFromString(xml)) << notas.ErroCarga;
      ASSERT_EQ(notas.Count(), 2);
      const TIdentificacao& lida = notas.Items(1)->NFSe().Tomador.IdentificacaoTomador;
      EXPECT_EQ(OnlyNumber(lida.CpfCnpj), OnlyNumber(c.Documento));
      EXPECT_EQ(lida.Tipo == tpPF, c.Pessoa);
      EXPECT_EQ(Diferenca(notas.Items(1)->GerarXML(), xml), "");
    }
  }
}

// The writers whose reader reads no RPS of theirs state the taker's kind its document
// states too: a CPF as a person whatever Tipo says (nothing, or a company), typed with
// its punctuation or not, and a CNPJ as a company even with Tipo tpPF; without a
// document, Tipo decides. CTAConsult states the intermediary's kind by the same rule.
TEST(IdaEVoltaFamilias, WritersWithoutAReaderOfTheirRpsStateTheKindTheTakersDocumentStates) {
  struct Caso {
    const char* Documento;
    TTipoPessoa Tipo;
    bool Pessoa;
  };
  const std::vector<Caso> casos = {{"52998224725", tpPFNaoIdentificada, true},
                                   {"52998224725", tpPJdoMunicipio, true},
                                   {"529.982.247-25", tpPJforaMunicipio, true},
                                   {"11222333000181", tpPF, false},
                                   {"11.222.333/0001-81", tpPF, false}};
  // The kind as each layout writes it.
  const std::vector<std::pair<const char*, std::function<std::string(bool)>>> familias = {
      {"eISS", [](bool p) { return std::string("\"Documento\":{\"Tipo\":\"") + (p ? "1" : "2") + "\""; }},
      {"Prescon", [](bool p) { return std::string("\"tipoDocTomador\":\"") + (p ? "F" : "J") + "\""; }},
      {"CTAConsult", [](bool p) {
         return std::string("<tomadorIdentificado>1</tomadorIdentificado><tipoPessoa>") + (p ? "1</tipoPessoa><cpf>"
                                                                                              : "2</tipoPessoa><cnpj>");
       }}};
  for (const auto& [provedor, tipoEscrito] : familias) {
    for (const Caso& c : casos) {
      SCOPED_TRACE(std::string(provedor) + " " + c.Documento + " " + std::to_string(c.Tipo));
      const auto s = CenarioComTomador(provedor, c.Documento, c.Tipo);
      TNotasFiscais& notas = s->c.NotasFiscais();
      TNFSe& n = notas.Items(0)->NFSe();
      n.Intermediario.Identificacao.CpfCnpj = c.Documento;
      n.Intermediario.Identificacao.Tipo = c.Tipo;
      n.Intermediario.RazaoSocial = "INTERMEDIARIO TESTE";
      const std::string xml = notas.Items(0)->GerarXML();
      EXPECT_NE(xml.find(tipoEscrito(c.Pessoa)), std::string::npos) << xml;
      if (std::string(provedor) == "CTAConsult") {
        EXPECT_NE(xml.find(std::string("<intermediador><tipoPessoa>") + (c.Pessoa ? "1" : "2")), std::string::npos)
            << xml;
      }
    }
  }
}

// Real request files of municipal services: each RPS of a lot or request is an invoice.
TEST(CargaDeDocumentos, RealRequestsGiveOneInvoicePerRps) {
  QV_REQUIRE_SHARED("samples/issrio_nota_carioca/manual_examples/EnviarLoteRpsEnvio.xml");
  struct Caso {
    const char* provedor;
    const char* arquivo;
    std::vector<std::string> rps;
  };
  const std::vector<Caso> casos = {
      {"ISSRio", "issrio_nota_carioca/manual_examples/EnviarLoteRpsEnvio.xml", {"1", "2"}},
      {"ISSRio", "issrio_nota_carioca/manual_examples/GerarNfseEnvio.xml", {"1"}},
      {"ISSDSF", "dsf_issdsf/manual_examples/Campinas/Envio/EnvioNaoAssinado01.xml", {"109", "109"}},
      {"ISSSaoPaulo", "paulistana_sp/prodam_xml/nfsesp-pedido-envio-rps1187.xml", {"1187"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.arquivo);
    OpcoesCenario o;
    o.Provedor = k.provedor;
    Cenario s(o);
    TNotasFiscais& notas = s.c.NotasFiscais();
    ASSERT_TRUE(notas.LoadFromString(testsupport::ReadFile(testsupport::SharedDir() / "samples" / k.arquivo)))
        << notas.ErroCarga;
    std::vector<std::string> rps;
    for (int i = 0; i < notas.Count(); ++i) rps.push_back(notas.Items(i)->NFSe().IdentificacaoRps.Numero);
    EXPECT_EQ(rps, k.rps);
  }
  // A document whose root the family's reader does not know: nothing, and the root named.
  OpcoesCenario o;
  o.Provedor = "ISSRio";
  Cenario s(o);
  TNotasFiscais& notas = s.c.NotasFiscais();
  EXPECT_FALSE(notas.LoadFromString(testsupport::ReadFile(
      testsupport::SharedDir() / "samples/issrio_nota_carioca/manual_examples/ConsultarLoteRpsEnvio.xml")));
  EXPECT_EQ(notas.Count(), 0);
  EXPECT_NE(notas.ErroCarga.find("<ConsultarLoteRpsEnvio>"), std::string::npos) << notas.ErroCarga;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
