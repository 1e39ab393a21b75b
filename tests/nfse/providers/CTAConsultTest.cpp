// The CTAConsult family: the "nfse" writer (golden documents from a table, the layout's
// rules, the occurrence alerts), the reader (kind and link only), the tax-type table, and the provider over the recording
// transport: golden requests of the emission and the cancellation in both environments,
// the header's environment, the canned answers, the checks before sending, the escaping
// of the messages in "arg0"/"arg1", the authorization key kept out of saved files and
// log lines, the catalogue values it needs and the schemas it validates against.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CTAConsult.GravarXml.hpp"
#include "CTAConsult.Provider.hpp"
#include "FamiliasTesteSupport.hpp"
#include "GoldenFamiliasSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXWebserviceBase.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"
#include "VexaXmlWriter.Decimal.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

// Namespace of the family's own messages, given by the catalogue key XMLNameSpace. The next one
// belongs to the SOAP operation and comes from NameSpace; they differ so that a swap is noticed.
constexpr const char* kNameSpace = "http://cta.cidade.teste/nfse";
constexpr const char* kWebService = "http://ws.cta.cidade.teste/";
constexpr const char* kToken = "TOKEN-CTA-77";
// Given for production only, so the cancellation in homologation has to fall back to the reception
// address.
constexpr const char* kURLCancelamento = "https://producao.cidade.teste/cancelamento";
// A municipality of the TOM table (São Paulo, TOM 7107).
constexpr int kMunicipioTOM = 3550308;

OpcoesCenario CTAConsult(bool Producao = true) {
  OpcoesCenario o;
  o.Provedor = "CTAConsult";
  o.Producao = Producao;
  // The pairs are production first, homologation second: Comum writes them under the prefixes
  // "Pro" and "Hom". Equal values keep the environments apart by address and "ambiente" alone.
  o.NameSpace = {kWebService, kWebService};
  o.XMLNameSpace = {kNameSpace, kNameSpace};
  o.WSChaveAutoriz = kToken;
  o.Catalogo = {std::string("ProCancelarNFSe=") + kURLCancelamento};
  return o;
}

TVexaNFSeProviderCTAConsult& Provedor(Cenario& s) {
  auto* p = dynamic_cast<TVexaNFSeProviderCTAConsult*>(s.c.Provider().get());
  // A named exception makes a scene with the wrong provider fail with a clear text rather than a
  // null access later.
  if (!p) throw std::logic_error("sem provedor CTAConsult");
  return *p;
}

// A clock giving the moments of its list one after the other (the last one again).
struct TRelogioLista : platform::IVexaClock {
  // Needs at least one moment before the first reading: with an empty list, size() - 1 wraps
  // around and the index is out of range.
  std::vector<TDateTime> Momentos;
  // Goes on counting after the list is used up, so a test can tell how often the clock was read.
  size_t Lidos = 0;
  TDateTime Now() override {
    // With two moments, readings 0 and 1 take them in order, and reading 2 gives min(2, 1) = 1,
    // the last one again.
    const TDateTime t = Momentos[std::min(Lidos, Momentos.size() - 1)];
    ++Lidos;
    return t;
  }
};

// The scene with the municipality of a TOM code and a fixed clock.
struct CenarioCTA {
  // The order counts: the municipality selects the catalogue section and with it the provider, so
  // it is set before the provider's validation and clock are touched.
  explicit CenarioCTA(const OpcoesCenario& o = CTAConsult()) : s(Comum(o)) {
    s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTOM);
    // With validation on, an operation stops at X800 when the schema file is absent, as
    // ValidationNeedsTheFamilySchemas shows. The other tests want to get past that point.
    s.c.Provider()->ConfigSchemas().Validar = false;
    relogio.Momentos = {EncodeDateTime(2024, 3, 15, 10, 30, 5)};
    // The provider keeps the address of a member, so the scene must stay where it was built. In
    // return a test may replace relogio.Momentos after construction and the provider sees the new
    // list.
    Provedor(s).Relogio = &relogio;
  }
  static OpcoesCenario Comum(OpcoesCenario o) {
    // The same catalogue section under the code of the TOM table.
    std::vector<std::string> secao = {"[" + std::to_string(kMunicipioTOM) + "]", "Nome=Sao Paulo", "UF=SP",
                                      "Provedor=" + o.Provedor, std::string("ProRecepcionar=") + kURLProducao,
                                      std::string("HomRecepcionar=") + kURLHomologacao};
    for (const auto& [chave, valores] :
         {std::pair{"NameSpace", o.NameSpace}, std::pair{"XMLNameSpace", o.XMLNameSpace}}) {
      // An empty namespace leaves its key out altogether instead of writing an empty one.
      // MissingNamespacesNameTheKey depends on this.
      if (!valores.first.empty()) secao.push_back(std::string("Pro") + chave + "=" + valores.first);
      if (!valores.second.empty()) secao.push_back(std::string("Hom") + chave + "=" + valores.second);
    }
    // The caller's extra keys are repeated inside the new section first, and then the section is
    // appended to the catalogue. The result is the original lines, the header "[3550308]", its
    // keys, and the extra keys again. In the reverse order the catalogue would be copied into
    // itself.
    secao.insert(secao.end(), o.Catalogo.begin(), o.Catalogo.end());
    o.Catalogo.insert(o.Catalogo.end(), secao.begin(), secao.end());
    return o;
  }
  Cenario s;
  TRelogioLista relogio;
};

// An invoice with every field of the layout filled.
TNFSe& Completa(Cenario& s, const std::string& Numero = "10") {
  // Starts from the basic invoice and overwrites it. The taker's CPF, street and number are left
  // as NovaNota gives them, and WriterRules counts on those values: 12345678909 and "RUA A, 1".
  TNFSe& n = s.NovaNota(Numero);
  auto& p = n.Prestador;
  p.IdentificacaoPrestador.CpfCnpj = "11222333000181";
  p.RazaoSocial = "SALAO TESTE LTDA";
  // Clears the basic invoice's address first, so that no field of it survives beside the ones set
  // below.
  p.Endereco = {};
  p.Endereco.Endereco = "AV PAULISTA";
  p.Endereco.Numero = "1000";
  p.Endereco.Complemento = "LOJA 3";
  p.Endereco.Bairro = "BELA VISTA";
  p.Endereco.CEP = "01310100";
  p.Endereco.CodigoMunicipio = std::to_string(kMunicipioTOM);
  p.Endereco.xMunicipio = "SAO PAULO";
  p.Endereco.UF = "SP";
  p.Contato.Email = "salao@example.com";
  p.Contato.DDD = "11";
  p.Contato.Telefone = "33334444";
  auto& t = n.Tomador;
  t.NomeFantasia = "CLIENTINHO";
  t.IdentificacaoTomador.InscricaoMunicipal = "778899";
  t.Endereco.Complemento = "APTO 2";
  t.Endereco.CodigoMunicipio = std::to_string(kMunicipioTOM);
  t.Endereco.xMunicipio = "SAO PAULO";
  t.Contato.Email = "cliente@example.com";
  t.Contato.DDD = "11";
  t.Contato.Telefone = "987654321";
  auto& i = n.Intermediario;
  i.Identificacao.CpfCnpj = "98765432000198";
  i.Identificacao.InscricaoMunicipal = "5566";
  i.RazaoSocial = "AGENCIA INTERMEDIARIA";
  i.Endereco.Endereco = "RUA B";
  i.Endereco.Numero = "20";
  i.Endereco.Bairro = "CENTRO";
  i.Endereco.CEP = "01001000";
  i.Endereco.CodigoMunicipio = std::to_string(kMunicipioTOM);
  i.Endereco.xMunicipio = "SAO PAULO";
  i.Endereco.UF = "SP";
  auto& sv = n.Servico;
  // Kept with its dot, to show that the writer sends the digits alone, "0601".
  sv.ItemListaServico = "06.01";
  // The semicolon must reach the document unchanged: the writer does not turn it into a line
  // break.
  sv.Discriminacao = "Corte;Escova";
  sv.CodigoCnae = "9602501";
  sv.Descricao = "Cabeleireiros";
  sv.UFPrestacao = "SP";
  sv.CodigoMunicipio = std::to_string(kMunicipioTOM);
  sv.MunicipioPrestacaoServico = "SAO PAULO";
  sv.Tributacao = ttTributavel;
  n.TipoRecolhimento = "A";
  auto& v = sv.Valores;
  // The amounts agree with one another: 150 less 10 of deductions is 140, and 2% of that is 2.80.
  // The writer's total of 140.00 and base reduction of 10.00 come from here.
  v.Aliquota = 2;
  v.ValorServicos = 150;
  v.ValorDeducoes = 10;
  v.ValorIss = 2.8;
  v.ValorLiquidoNfse = 140;
  v.TipoDeducao = tdMateriais;
  // 2 x 50 plus 1 x 50 gives the 150 of the service. Tests that change a quantity do not adjust
  // these totals.
  for (const auto& [descricao, quantidade, unitario] :
       {std::tuple{"Corte", 2.0, 50.0}, std::tuple{"Escova", 1.0, 50.0}}) {
    auto* it = sv.ItemServico.New();
    it->Descricao = descricao;
    it->Quantidade = quantidade;
    it->ValorUnitario = unitario;
    it->ValorTotal = quantidade * unitario;
    it->Tributavel = snSim;
  }
  auto* imposto = sv.Imposto.New();
  imposto->Codigo = 1;
  imposto->Descricao = "PIS";
  imposto->Aliquota = 0.65;
  // 0.65% of 150 is 0.975, rounded to cents.
  imposto->Valor = 0.98;
  return n;
}

// Gives "<ausente>" for a null node as well as for an attribute not there, so neither can be taken
// for an empty value.
std::string Atributo(const TVexaXmlNode* ANo, const char* ANome) {
  const TVexaXmlAttribute* a = ANo ? ANo->Attributes()[ANome] : nullptr;
  return a ? a->Content() : "<ausente>";
}

// Without declaration and outer blanks, so the result can be compared as a bare element.
std::string Gerar(Cenario& s, int Indice = 0) {
  return RemoverDeclaracaoXML(Trim(s.c.NotasFiscais().Items(Indice)->GerarXML()));
}

std::string AlertasDe(Cenario& s, int Indice = 0) {
  // The alerts arise while the document is generated, so it is generated here just for that effect
  // and the text is dropped.
  s.c.NotasFiscais().Items(Indice)->GerarXML();
  return s.c.NotasFiscais().Items(Indice)->Alertas;
}

void MuitosItens(TNFSe& n, int Quantos) {
  // Replaces the two items of the complete invoice. The service amounts stay as they were, since
  // the tests that use this look at the number of items.
  n.Servico.ItemServico.Clear();
  for (int i = 0; i < Quantos; ++i) {
    auto* it = n.Servico.ItemServico.New();
    it->Descricao = "Item " + std::to_string(i + 1);
    it->Quantidade = 1;
    it->ValorUnitario = 1;
    it->ValorTotal = 1;
  }
}

// The texts of arg0 and arg1 as the service reads them (the parser unescapes them once).
struct Argumentos {
  std::string Cabecalho, Mensagem;
};
// Filled by position: arg0 is the header and arg1 the message.
Argumentos ArgumentosDe(const std::string& Envelope) {
  return {TextoEm(Envelope, {"Body", "executar", "arg0"}), TextoEm(Envelope, {"Body", "executar", "arg1"})};
}

// The service's answer: the result document escaped in "return".
std::string Resposta(const std::string& Documento) {
  return "<ns2:executarResponse xmlns:ns2=\"" + std::string(kWebService) + "\"><return>" +
         EscaparTextoXml(Documento) + "</return></ns2:executarResponse>";
}

std::string RetornoEmissao(const std::string& Conteudo) {
  // This answer starts with an XML declaration and the cancellation's does not, so the reader
  // meets both forms inside "return".
  return Resposta("<?xml version=\"1.0\" encoding=\"UTF-8\"?><retornoNfseLote xmlns=\"" + std::string(kNameSpace) +
                          "\">" + Conteudo + "</retornoNfseLote>");
}

std::string RetornoCancelamento(const std::string& Conteudo) {
  return Resposta("<retornoCancelamentoNfseLote xmlns=\"" + std::string(kNameSpace) + "\">" + Conteudo +
                          "</retornoCancelamentoNfseLote>");
}

// The defaults make a request that passes the checks, and a test blanks just what it wants
// refused. A date of 0 stands for one not informed.
TInfCancelamento Cancelamento(const std::string& Numero = "321", const std::string& Chave = "ABC",
                              TDateTime Data = EncodeDateTime(2024, 3, 15, 10, 30, 0)) {
  TInfCancelamento inf;
  inf.NumeroNFSe = Numero;
  inf.ChaveNFSe = Chave;
  inf.DataEmissaoNFSe = Data;
  return inf;
}

// An emission of the complete invoice, or the cancellation of NFS-e 321; its response.
const TNFSeWebserviceResponse& EmitirOuCancelar(CenarioCTA& c, bool ACancelamento) {
  // Lets a test run the same assertions on both operations through the common base class. The
  // caller queues the answer beforehand, and the reference returned is valid only as long as the
  // scene.
  if (ACancelamento) {
    TInfCancelamento inf = Cancelamento();
    c.s.c.CancelarNFSe(inf);
    return c.s.c.WebService().CancelaNFSe();
  }
  Completa(c.s);
  c.s.c.Emitir("7", meUnitario, false);
  return c.s.c.WebService().Emite();
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writer

TEST(CTAConsult, GoldenNfseDocuments) {
  struct Caso {
    const char* golden;
    std::function<void(TNFSe&)> mudar;
  };
  // Each case departs from the complete invoice in one respect, so a difference between two golden
  // files can be traced to that one change.
  const std::vector<Caso> casos = {
      {"ctaconsult_nfse_completa.xml", [](TNFSe&) {}},
      {"ctaconsult_nfse_tomador_sem_documento.xml",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); }},
      {"ctaconsult_nfse_cpf_pontuado.xml",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-09"; }},
      {"ctaconsult_nfse_intermediario_sem_documento.xml",
       [](TNFSe& n) { n.Intermediario.Identificacao.CpfCnpj.clear(); }},
      {"ctaconsult_nfse_numero_vazio.xml", [](TNFSe& n) { n.Tomador.Endereco.Numero.clear(); }},
      {"ctaconsult_nfse_quantidades.xml",
       [](TNFSe& n) {
         n.Servico.ItemServico[0]->Quantidade = 4;
         n.Servico.ItemServico[1]->Quantidade = 3;
       }},
      {"ctaconsult_nfse_sem_impostos.xml", [](TNFSe& n) { n.Servico.Imposto.Clear(); }},
      {"ctaconsult_nfse_100_itens.xml", [](TNFSe& n) { MuitosItens(n, 100); }},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.golden);
    CenarioCTA c;
    // The change is applied to the invoice inside the component, before it is generated; a new
    // scene per case keeps one change from reaching the next.
    k.mudar(Completa(c.s));
    ConferirGolden(k.golden, Gerar(c.s));
  }
}

// The layout's rules, each where it shows.
TEST(CTAConsult, WriterRules) {
  struct Caso {
    const char* nome;
    std::function<void(TNFSe&)> mudar;
    // Tags from below the root down to the element. An expected "<ausente>" means that no such
    // element exists, while an expected "" means that it is there and empty.
    std::vector<std::string> caminho;
    std::string esperado;
  };
  // The first case reads the text of the whole "tomador" group, so "2" also proves that nothing
  // else was written in it. The kind of person follows the number of digits: "123.456.789-09" has
  // 14 characters but 11 digits, so it is a person, and is still written with its punctuation.
  // Municipality 3550308 turns into TOM code 7107, while "abc", which has no TOM code, leaves the
  // element empty.
  const std::vector<Caso> casos = {
      {"taker without document: only tomadorIdentificado 2",
       [](TNFSe& n) { n.Tomador.IdentificacaoTomador.CpfCnpj.clear(); }, {"tomador"}, "2"},
      {"identified taker", [](TNFSe&) {}, {"tomador", "tomadorIdentificado"}, "1"},
      {"taker's CPF of 11 digits: person", [](TNFSe&) {}, {"tomador", "tipoPessoa"}, "1"},
      {"taker's CPF of 11 digits: cpf", [](TNFSe&) {}, {"tomador", "cpf"}, "12345678909"},
      {"punctuated CPF (14 characters, 11 digits): person",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-09"; },
       {"prestador", "tipoPessoa"}, "1"},
      {"punctuated CPF: written as typed in cpf",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-09"; },
       {"prestador", "cpf"}, "123.456.789-09"},
      {"punctuated CPF: no cnpj", [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "123.456.789-09"; },
       {"prestador", "cnpj"}, "<ausente>"},
      {"punctuated CNPJ: company",
       [](TNFSe& n) { n.Prestador.IdentificacaoPrestador.CpfCnpj = "11.222.333/0001-81"; },
       {"prestador", "tipoPessoa"}, "2"},
      {"CNPJ of a taker said to be a person: company",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.CpfCnpj = "11222333000181";
         // The invoice claims a person while the document has 14 digits; the digits win and the
         // type is 2, a company.
         n.Tomador.IdentificacaoTomador.Tipo = tpPF;
       },
       {"tomador", "tipoPessoa"}, "2"},
      {"provider's CNPJ", [](TNFSe&) {}, {"prestador", "cnpj"}, "11222333000181"},
      {"intermediary with name and no document: no group",
       [](TNFSe& n) { n.Intermediario.Identificacao.CpfCnpj.clear(); }, {"intermediador"}, "<ausente>"},
      {"intermediary's name", [](TNFSe&) {}, {"intermediador", "razaoSocial"}, "AGENCIA INTERMEDIARIA"},
      {"street and number", [](TNFSe&) {}, {"tomador", "endereco", "logradouro"}, "RUA A, 1"},
      // The value is trimmed as every text: the blank after the comma goes.
      {"street with an empty number", [](TNFSe& n) { n.Tomador.Endereco.Numero.clear(); },
       {"tomador", "endereco", "logradouro"}, "RUA A,"},
      {"municipality as TOM code", [](TNFSe&) {}, {"prestador", "endereco", "codigoMunipio"}, "7107"},
      {"place of service as TOM code", [](TNFSe&) {},
       {"atividadeExecutada", "localPrestacao", "codigoMunipio"}, "7107"},
      {"municipality code without TOM", [](TNFSe& n) { n.Prestador.Endereco.CodigoMunicipio = "abc"; },
       {"prestador", "endereco", "codigoMunipio"}, ""},
      {"state twice", [](TNFSe&) {}, {"prestador", "endereco", "descricaoEstado"}, "SP"},
      {"service code digits", [](TNFSe&) {}, {"atividadeExecutada", "codigoServico"}, "0601"},
      {"tax type of the family", [](TNFSe&) {}, {"atividadeExecutada", "tipoTributacao"}, "4"},
      {"MEI", [](TNFSe& n) { n.Servico.Tributacao = ttMEI; }, {"atividadeExecutada", "tipoTributacao"},
       "9"},
      {"rate with four decimals", [](TNFSe&) {}, {"atividadeExecutada", "aliquota"}, "2.0000"},
      {"deduction type", [](TNFSe&) {}, {"deducoes", "tipo"}, "2"},
      {"quantity 3", [](TNFSe& n) { n.Servico.ItemServico[0]->Quantidade = 3; },
       {"detalhamentoNota", "itensServico", "item", "quantidade"}, "3"},
      {"taxable item", [](TNFSe&) {}, {"detalhamentoNota", "itensServico", "item", "tributavel"}, "1"},
      {"total of the note (spelled valot)", [](TNFSe&) {}, {"detalhamentoNota", "totais", "valotTotalNota"},
       "140.00"},
      {"reduction of the base is the deductions", [](TNFSe&) {},
       {"detalhamentoNota", "totais", "valorReducaoBC"}, "10.00"},
      {"no federal taxes: no group", [](TNFSe& n) { n.Servico.Imposto.Clear(); },
       {"detalhamentoNota", "impostosFederais"}, "<ausente>"},
      {"federal tax rate", [](TNFSe&) {}, {"detalhamentoNota", "impostosFederais", "imposto", "aliquota"},
       "0.6500"},
      {"line breaks of the description are the provider's", [](TNFSe&) {},
       {"detalhamentoNota", "descricaoNota"}, "Corte;Escova"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    k.mudar(Completa(c.s));
    EXPECT_EQ(TextoEm(Gerar(c.s), k.caminho), k.esperado);
  }
}

// "quantidade" is an integer of the layout: a quantity of 2.5 is no such number, and is
// refused naming the field rather than written as another number.
TEST(CTAConsult, AFractionalQuantityIsRefusedNamingTheField) {
  CenarioCTA c;
  // Completa returns the invoice inside the component, so the change made here is what the writer
  // sees.
  Completa(c.s).Servico.ItemServico[0]->Quantidade = 2.5;
  // The value is quoted in the error with a decimal comma, as a user would type it.
  EXPECT_EQ(testsupport::MessageOf<EVexaValorForaDoCampo>([&] { Gerar(c.s); }),
            "Campo quantidade: o valor \"2,5\" não é um número inteiro");
}

// The items and taxes are numbered from 1 in "nItem"; beyond 99 one alert, all written.
TEST(CTAConsult, WriterNumbersItemsAndAlertsBeyond99) {
  struct Caso {
    int itens, impostos;
    std::string alerta;
  };
  const std::string maximo = "Número de ocorrências maior que o máximo permitido - Máximo 99";
  // 99 is the last count without an alert and 100 the first with one. Items and taxes are pushed
  // over the limit separately, so the alert can be tied to its element.
  const std::vector<Caso> casos = {{99, 1, ""}, {100, 1, "item"}, {2, 100, "imposto"}};
  for (const Caso& k : casos) {
    SCOPED_TRACE(std::to_string(k.itens) + " itens, " + std::to_string(k.impostos) + " impostos");
    CenarioCTA c;
    TNFSe& n = Completa(c.s);
    MuitosItens(n, k.itens);
    // Removes the PIS entry of the complete invoice, so that the number of taxes is exactly the
    // one of the case.
    n.Servico.Imposto.Clear();
    for (int i = 0; i < k.impostos; ++i) n.Servico.Imposto.New()->Codigo = i + 1;
    const std::string xml = Gerar(c.s);
    TVexaXmlDocument d;
    d.LoadFromXml(xml);
    const auto itens = Filhos(Filho(Filho(d.Root(), "detalhamentoNota"), "itensServico"), "item");
    // Asserted because front() and back() on an empty list would be undefined.
    ASSERT_EQ(itens.size(), static_cast<size_t>(k.itens));
    EXPECT_EQ(Atributo(itens.front(), "nItem"), "1");
    EXPECT_EQ(Atributo(itens.back(), "nItem"), std::to_string(k.itens));
    const auto impostos = Filhos(Filho(Filho(d.Root(), "detalhamentoNota"), "impostosFederais"), "imposto");
    ASSERT_EQ(impostos.size(), static_cast<size_t>(k.impostos));
    EXPECT_EQ(Atributo(impostos.back(), "nItem"), std::to_string(k.impostos));
    // This is the second generation of the same invoice. The check for a single occurrence below
    // therefore also shows that alerts do not pile up from one generation to the next.
    const std::string alertas = AlertasDe(c.s);
    const size_t primeiro = alertas.find(maximo);
    if (k.alerta.empty()) {
      EXPECT_EQ(primeiro, std::string::npos) << alertas;
    } else {
      ASSERT_NE(primeiro, std::string::npos) << alertas;
      // The search resumes one position after the first hit, so a second copy of the alert would
      // be found.
      EXPECT_EQ(alertas.find(maximo, primeiro + 1), std::string::npos) << alertas;
      EXPECT_NE(alertas.find(k.alerta), std::string::npos) << alertas;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Tax types

TEST(CTAConsult, TaxTypeTable) {
  struct Linha {
    TTributacao valor;
    const char* codigo;
    const char* descricao;
  };
  // Each row is checked in both directions: value to code and description, and code back to value.
  const std::vector<Linha> tabela = {
      {ttIsentaISS, "1", "1 - Isenta de ISS"},
      {ttImune, "2", "2 - Imune"},
      {ttExigibilidadeSusp, "3", "3 - Exigibilidade Susp.Dec.J/Proc.A"},
      {ttTributavel, "4", "4 - Tributável"},
      {ttNaoIncidencianoMunic, "5", "5 - Não Incidência no Município"},
      {ttTributavelSN, "6", "6 - Tributável S.N."},
      {ttTributavelFixo, "7", "7 - Tributável Fixo"},
      {ttNaoTributavel, "8", "8 - Não Tributável"},
      {ttMEI, "9", "9 - Micro Empreendedor Individual(MEI)"},
  };
  CenarioCTA c;
  TVexaNFSeProviderCTAConsult& p = Provedor(c.s);
  for (const Linha& l : tabela) {
    SCOPED_TRACE(l.codigo);
    EXPECT_EQ(p.TributacaoToStr(l.valor), l.codigo);
    EXPECT_EQ(p.TributacaoDescricao(l.valor), l.descricao);
    // Starts with the opposite of the result wanted, so the conversion has to set it. The unknown
    // code below starts from true for the same reason.
    bool ok = false;
    EXPECT_EQ(p.StrToTributacao(ok, l.codigo), l.valor);
    EXPECT_TRUE(ok);
  }
  bool ok = true;
  // An unknown code still returns a value, the first of the table, so the caller has to look at ok
  // before using it.
  EXPECT_EQ(p.StrToTributacao(ok, "T"), ttIsentaISS);
  EXPECT_FALSE(ok);
}

// ---------------------------------------------------------------------------------------
// Reader

// The kind and the link only: "NOTA" anywhere makes an NFS-e (its link taken from the
// other information); any other document is an RPS of which nothing is read.
TEST(CTAConsult, ReaderKindAndLink) {
  CenarioCTA c;
  Completa(c.s);
  const std::string rps = Gerar(c.s);
  struct Caso {
    const char* nome;
    std::string xml;
    TtpXML tipo;
    std::string link;
  };
  // The search for "NOTA" respects case and is not tied to a tag: it may be part of a value, and
  // "Nota" does not count.
  const std::vector<Caso> casos = {
      {"the writer's document", rps, txmlRPS, ""},
      {"NOTA in a value", "<nfse><obs>NOTA FISCAL</obs></nfse>", txmlNFSe, "https://nfe.cidade.teste/n?x=1"},
      {"Nota is not NOTA", "<nfse><obs>Nota</obs></nfse>", txmlRPS, ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    TNFSe n;
    // The link is present in the input of the three cases, so an empty Link for an RPS means that
    // it was not taken over.
    n.OutrasInformacoes = "Veja https://nfe.cidade.teste/n?x=1";
    // The type goes in as the wrong one, so the right result can only come from the reader.
    TtpXML tipo = k.tipo == txmlRPS ? txmlNFSe : txmlRPS;
    std::string tratado;
    ASSERT_TRUE(Provedor(c.s).LerXML(k.xml, n, tipo, tratado));
    EXPECT_EQ(tipo, k.tipo);
    EXPECT_EQ(n.tpXML, k.tipo);
    EXPECT_EQ(n.Link, k.link);
    // The writer's document carries this CNPJ and two items; their absence shows that the reader
    // leaves the contents alone.
    EXPECT_EQ(n.Prestador.IdentificacaoPrestador.CpfCnpj, "");
    EXPECT_EQ(n.Servico.ItemServico.Count(), 0);
  }
  TNFSe vazia;
  TtpXML tipo = txmlRPS;
  std::string tratado;
  EXPECT_EQ(testsupport::MessageOf<Exception>([&] { Provedor(c.s).LerXML("", vazia, tipo, tratado); }),
            "Arquivo xml não carregado.");
  // Tags that do not match are an error of the parser, which comes out as an exception and not as
  // a false result.
  EXPECT_THROW(Provedor(c.s).LerXML("<nfse><a></nfse>", vazia, tipo, tratado), std::exception);
}

// ---------------------------------------------------------------------------------------
// Provider

TEST(CTAConsult, FactoryAndConfiguration) {
  for (const char* versao : {"", "1.00", "2.04"}) {
    SCOPED_TRACE(versao);
    OpcoesCenario o = CTAConsult();
    o.Versao = versao;
    // The plain scene, not CenarioCTA, whose constructor changes the provider's settings.
    Cenario s(o);
    TVexaNFSeProviderCTAConsult& p = Provedor(s);
    const TConfigGeral& g = p.ConfigGeral();
    EXPECT_EQ(g.Layout, loProprio);
    EXPECT_EQ(g.ModoEnvio, meUnitario);
    EXPECT_FALSE(g.UseCertificateHTTP);
    EXPECT_TRUE(g.DetalharServico);
    EXPECT_FALSE(g.ConsultaLote);
    EXPECT_FALSE(g.ConsultaNFSe);
    EXPECT_FALSE(g.Autenticacao().RequerCertificado);
    EXPECT_TRUE(g.Autenticacao().RequerChaveAutorizacao);
    // One RPS per request; EmissionChecks sees a second one refused with X003.
    EXPECT_EQ(g.NumMaxRpsGerar, 1);
    // The complete list of what is offered. The queries are outside it, which is why
    // OperationsNotOffered expects an exception from one of them.
    EXPECT_EQ(ServicosOferecidos(p), (std::vector<std::string>{"EnviarUnitario", "CancelarNfse"}));
    EXPECT_TRUE(p.ConfigMsgDados().UsarNumLoteConsLote);
    EXPECT_EQ(p.ConfigMsgDados().GerarNFSe().xmlns, kNameSpace);
    EXPECT_EQ(p.ConfigMsgDados().CancelarNFSe().xmlns, kNameSpace);
    EXPECT_EQ(p.ConfigSchemas().GerarNFSe, "RecepcaoNFSe_v1.00.xsd");
    EXPECT_EQ(p.ConfigSchemas().CancelarNFSe, "CancelamentoNFSe_v1.00.xsd");
    EXPECT_EQ(p.ConfigSchemas().ConsultarLote, "***");
    // This is the header as configured, for production because that is the scene's default.
    // HeaderFollowsTheEnvironmentInUse shows that a request gets the header of the moment.
    EXPECT_EQ(p.ConfigMsgDados().DadosCabecalho, TVexaNFSeProviderCTAConsult::Cabecalho(kNameSpace, taProducao));
  }
  // Validation is on as the family configures itself.
  Cenario s(CTAConsult());
  s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
  EXPECT_TRUE(s.c.Provider()->ConfigSchemas().Validar);
}

// Both operations in both environments: address, action, the envelope's declaration and
// the two escaped arguments, as sent. The header's "ambiente" is 1 in production and 2 in
// homologation; the cancellation's header differs only in its name.
TEST(CTAConsult, GoldenRequestsInBothEnvironments) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao ? "producao" : "homologacao");
    CenarioCTA c(CTAConsult(producao));
    Cenario& s = c.s;
    // Collects the description of both requests, so one golden file per environment covers the
    // pair.
    std::string tabela;

    Completa(s);
    // The transport answers in order (the last answer stays).
    s.Responder(RetornoEmissao("<numeroNota>321</numeroNota>"));
    s.Responder(RetornoCancelamento("<protocolo>P1</protocolo>"));
    s.c.Emitir("7", meUnitario, false);
    ASSERT_EQ(CodigosErro(s.c.WebService().Emite()), std::vector<std::string>{});
    // A copy, because the cancellation adds a request to the same list and Ultima() would then be
    // that one.
    const TDFeHttpTeste::Requisicao emissao = s.Ultima();
    tabela += DescreverRequisicao("executar (nfseLote)", emissao);

    TInfCancelamento inf = Cancelamento();
    s.c.CancelarNFSe(inf);
    ASSERT_EQ(CodigosErro(s.c.WebService().CancelaNFSe()), std::vector<std::string>{});
    const TDFeHttpTeste::Requisicao cancelamento = s.Ultima();
    tabela += DescreverRequisicao("executar (cancelamentoNfseLote)", cancelamento);

    EXPECT_EQ(emissao.URL, producao ? kURLProducao : kURLHomologacao);
    // Homologation has no cancellation address of its own: the reception's.
    EXPECT_EQ(cancelamento.URL, producao ? kURLCancelamento : kURLHomologacao);
    for (const auto* r : {&emissao, &cancelamento}) {
      // The action header is expected empty for both: the operation is recognised by the body, not
      // by SOAPAction.
      EXPECT_EQ(r->Header("SOAPAction"), "");
      EXPECT_FALSE(r->CertificadoCliente);
      // The prefix must be declared at the start of the envelope, because the body built by Corpo
      // uses "wsn:" without declaring it.
      EXPECT_NE(InicioEnvelope(r->Body).find(std::string("xmlns:wsn=\"") + kWebService + "\""), std::string::npos);
    }
    const Argumentos a = ArgumentosDe(emissao.Body), b = ArgumentosDe(cancelamento.Body);
    EXPECT_EQ(TextoEm(a.Cabecalho, {"ambiente"}), producao ? "1" : "2");
    EXPECT_EQ(TextoEm(a.Cabecalho, {"versao"}), "1.00");
    EXPECT_EQ(a.Cabecalho.rfind("<cabecalhoNfseLote ", 0), 0u) << a.Cabecalho;
    EXPECT_EQ(b.Cabecalho.rfind("<cabecalhoCancelamentoNfseLote ", 0), 0u) << b.Cabecalho;
    // After the one name is exchanged, the two headers must be equal to the last character.
    EXPECT_EQ(FastStringReplace(b.Cabecalho, "cabecalhoCancelamentoNfseLote", "cabecalhoNfseLote", rfReplaceAll),
              a.Cabecalho);
    // arg1 is the operation's message.
    EXPECT_EQ(a.Mensagem, s.c.WebService().Emite().ArquivoEnvio);
    EXPECT_EQ(b.Mensagem, s.c.WebService().CancelaNFSe().ArquivoEnvio);
    ConferirGolden(producao ? "ctaconsult_requisicoes_producao.txt" : "ctaconsult_requisicoes_homologacao.txt",
                   tabela);
  }
}

// The messages: their elements in order, the RPS groups placed in "nfseLote".
TEST(CTAConsult, MessagesOfEmissionAndCancellation) {
  CenarioCTA c;
  Completa(c.s);
  c.s.Responder(RetornoEmissao("<numeroNota>1</numeroNota>"));
  c.s.c.Emitir("7", meUnitario, false);
  const std::string lote = c.s.c.WebService().Emite().ArquivoEnvio;
  TVexaXmlDocument d;
  d.LoadFromXml(lote);
  std::vector<std::string> nomes;
  // Only elements are collected, so text between them could not disturb the comparison of the
  // order.
  for (const TVexaXmlNode* f : d.Root()->Childrens())
    if (f->NodeType() == ntElement) nomes.push_back(f->LocalName());
  EXPECT_EQ(nomes, (std::vector<std::string>{"codigoMunicipio", "dtEmissao", "notaIntermediada", "autenticacao",
                                             "prestador", "tomador", "intermediador", "atividadeExecutada",
                                             "deducoes", "detalhamentoNota"}));
  // The start is compared as text, to pin the namespace on the root and "codigoMunicipio" right
  // behind it without blanks.
  EXPECT_EQ(lote.rfind(std::string("<nfseLote xmlns=\"") + kNameSpace + "\"><codigoMunicipio>", 0), 0u) << lote;
  EXPECT_EQ(TextoEm(lote, {"codigoMunicipio"}), "7107");
  // The fixed clock of the scene, not a date of the invoice.
  EXPECT_EQ(TextoEm(lote, {"dtEmissao"}), "2024-03-15T10:30:05");
  EXPECT_EQ(TextoEm(lote, {"notaIntermediada"}), "2");
  EXPECT_EQ(TextoEm(lote, {"autenticacao", "token"}), kToken);
  EXPECT_EQ(TextoEm(lote, {"prestador", "razaoSocial"}), "SALAO TESTE LTDA");

  c.s.Responder(RetornoCancelamento("<protocolo>P1</protocolo>"));
  // A date other than the clock's, with one-digit parts. The cancellation has to send the issue
  // date it was given, padded with zeros as 2024-02-01T08:05:09.
  TInfCancelamento inf = Cancelamento("321", "ABC", EncodeDateTime(2024, 2, 1, 8, 5, 9));
  c.s.c.CancelarNFSe(inf);
  const std::string canc = c.s.c.WebService().CancelaNFSe().ArquivoEnvio;
  EXPECT_EQ(canc, std::string("<cancelamentoNfseLote xmlns=\"") + kNameSpace +
                      "\"><codigoMunicipio>7107</codigoMunicipio><dtEmissao>2024-02-01T08:05:09</dtEmissao>"
                      "<autenticacao><token>" + kToken +
                      "</token></autenticacao><numeroNota>321</numeroNota><chaveSeguranca>ABC</chaveSeguranca>"
                      "</cancelamentoNfseLote>");
}

// "dtEmissao" is one reading of the clock: a request built at midnight does not take the
// date of one day and the time of the next.
TEST(CTAConsult, IssueTimeStampReadsTheClockOnce) {
  CenarioCTA c;
  // One second apart, on either side of midnight. With date and time read separately the stamp
  // could become 2024-03-15T00:00:00, almost a day early.
  c.relogio.Momentos = {EncodeDateTime(2024, 3, 15, 23, 59, 59), EncodeDateTime(2024, 3, 16, 0, 0, 0)};
  Completa(c.s);
  c.s.Responder(RetornoEmissao("<numeroNota>1</numeroNota>"));
  c.s.c.Emitir("7", meUnitario, false);
  EXPECT_EQ(TextoEm(c.s.c.WebService().Emite().ArquivoEnvio, {"dtEmissao"}), "2024-03-15T23:59:59");
  // The stamp alone could come out right by luck of the order, so the number of readings is
  // checked too.
  EXPECT_EQ(c.relogio.Lidos, 1u);
}

// The header follows the environment in use when the request is built, not the one the
// provider was configured in.
TEST(CTAConsult, HeaderFollowsTheEnvironmentInUse) {
  CenarioCTA c(CTAConsult(true));
  // Changed after the provider was configured for production, so a stored header would still say
  // 1.
  c.s.c.Configuracoes().WebServices().Ambiente = taHomologacao;
  Completa(c.s);
  c.s.Responder(RetornoEmissao("<numeroNota>1</numeroNota>"));
  c.s.c.Emitir("7", meUnitario, false);
  EXPECT_EQ(c.s.Ultima().URL, kURLHomologacao);
  EXPECT_EQ(TextoEm(ArgumentosDe(c.s.Ultima().Body).Cabecalho, {"ambiente"}), "2");
  c.s.c.Configuracoes().WebServices().Ambiente = taProducao;
  // Back in production within the same scene: the cancellation must follow the new setting as
  // well, not the environment of the previous request.
  c.s.Responder(RetornoCancelamento("<protocolo>P1</protocolo>"));
  TInfCancelamento inf = Cancelamento();
  c.s.c.CancelarNFSe(inf);
  EXPECT_EQ(TextoEm(ArgumentosDe(c.s.Ultima().Body).Cabecalho, {"ambiente"}), "1");
}

// The answers of both operations, as the service sends them (escaped in "return").
TEST(CTAConsult, Answers) {
  struct Caso {
    const char* nome;
    bool cancelamento;
    std::string conteudo;
    std::vector<Item> erros;
    // The last three belong to the emission; the cancellation cases leave them empty and do not
    // compare them.
    std::string protocolo, situacao, numero, link, codigo;
  };
  // The "&amp;" belongs to the inner document, and Resposta escapes it once more. It takes two
  // rounds of unescaping to get the plain "&" expected.
  const std::string dois = "<erros><erro><codigo>E1</codigo><descricao>CNPJ invalido</descricao></erro>"
                           "<erro><codigo>E2</codigo><descricao>Token &amp; chave invalidos</descricao></erro></erros>";
  // The status code is copied to Situacao and does not decide the outcome: with status 1 but no
  // invoice number the emission still fails with X203. In the same way a cancellation without
  // protocol gives X204. An "erro" that stands outside the "erros" list is read as well.
  const std::vector<Caso> casos = {
      {"emission: two errors", false, "<codigoStatus>9</codigoStatus>" + dois,
       {{"E1", "CNPJ invalido"}, {"E2", "Token & chave invalidos"}}, "", "9", "", "", ""},
      {"emission: success", false,
       "<protocolo>P-55</protocolo><codigoStatus>1</codigoStatus><numeroNota>321</numeroNota>"
       "<linkPdfNota>https://nfe.cidade.teste/pdf?n=321&amp;k=ABC</linkPdfNota><chaveSeguranca>ABC</chaveSeguranca>",
       {}, "P-55", "1", "321", "https://nfe.cidade.teste/pdf?n=321&k=ABC", "ABC"},
      {"emission: no error and no number", false, "<protocolo>P-56</protocolo><codigoStatus>1</codigoStatus>",
       {{"X203", "Não foi retornado nenhuma NFSe."}}, "P-56", "1", "", "", ""},
      {"emission: errors without list", false, "<erro><codigo>E7</codigo><descricao>Falha</descricao></erro>",
       {{"E7", "Falha"}}, "", "", "", "", ""},
      {"cancellation: two errors", true, dois, {{"E1", "CNPJ invalido"}, {"E2", "Token & chave invalidos"}}, "", "",
       "", "", ""},
      {"cancellation: success", true, "<protocolo>C-1</protocolo><codigoStatus>2</codigoStatus>", {}, "C-1", "2", "",
       "", ""},
      {"cancellation: no error and no protocol", true, "<codigoStatus>2</codigoStatus>",
       {{"X204", "Confirmação do Cancelamento não encontrada."}}, "", "2", "", "", ""},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    CenarioCTA c;
    Cenario& s = c.s;
    if (k.cancelamento) {
      s.Responder(RetornoCancelamento(k.conteudo));
      TInfCancelamento inf = Cancelamento();
      s.c.CancelarNFSe(inf);
      const TNFSeCancelaNFSeResponse& r = s.c.WebService().CancelaNFSe();
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(r.Sucesso, k.erros.empty());
      EXPECT_EQ(r.Protocolo, k.protocolo);
      EXPECT_EQ(r.Situacao, k.situacao);
    } else {
      Completa(s);
      s.Responder(RetornoEmissao(k.conteudo));
      s.c.Emitir("7", meUnitario, false);
      const TNFSeEmiteResponse& r = s.c.WebService().Emite();
      EXPECT_EQ(Itens(r.Erros()), k.erros);
      EXPECT_EQ(r.Sucesso, k.erros.empty());
      EXPECT_EQ(r.Protocolo, k.protocolo);
      EXPECT_EQ(r.Situacao, k.situacao);
      EXPECT_EQ(r.NumeroNota, k.numero);
      EXPECT_EQ(r.Link, k.link);
      EXPECT_EQ(r.CodigoVerificacao, k.codigo);
      // Read once more through the base class, so that code which knows only the common response
      // finds the same value.
      EXPECT_EQ(static_cast<const TNFSeWebserviceResponse&>(r).CodigoVerificacao, k.codigo);
    }
  }
}

// An empty answer is X201, one that is no XML X999; nothing is a success.
TEST(CTAConsult, AnswersThatCannotBeRead) {
  struct Caso {
    const char* nome;
    std::function<void(Cenario&)> responder;
    std::string codigo;
  };
  // The first answer is a proper envelope with nothing in "return"; the second is broken text
  // handed over as it is. They take different paths, hence the two codes.
  const std::vector<Caso> casos = {
      {"empty return", [](Cenario& s) { s.Responder("<ns2:executarResponse xmlns:ns2=\"urn:x\"><return/></ns2:executarResponse>"); }, "X201"},
      {"not XML", [](Cenario& s) { s.ResponderTexto("<html><body>erro"); }, "X999"},
  };
  for (const Caso& k : casos) {
    for (bool cancelamento : {false, true}) {
      SCOPED_TRACE(std::string(k.nome) + (cancelamento ? " (cancellation)" : " (emission)"));
      CenarioCTA c;
      k.responder(c.s);
      const TNFSeWebserviceResponse& r = EmitirOuCancelar(c, cancelamento);
      // Stops before Items(0) is read from an empty list.
      ASSERT_FALSE(r.Erros().Count() == 0);
      EXPECT_EQ(r.Erros().Items(0).Codigo, k.codigo);
      EXPECT_FALSE(r.Sucesso);
    }
  }
}

// The checks before sending, in order, only the first reported; nothing is sent.
TEST(CTAConsult, CancellationChecksInOrder) {
  struct Caso {
    const char* nome;
    TInfCancelamento inf;
    std::string chaveAutoriz;
    Item erro;
  };
  // The order is number, key, issue date, authorization key. "nothing" lacks the first three and
  // reports only the number, which shows that the checks stop at the first failure.
  const std::vector<Caso> casos = {
      {"nothing", Cancelamento("", "", 0), kToken, {"X108", "Número da NFSe não informado."}},
      {"no number", Cancelamento("", "ABC"), kToken, {"X108", "Número da NFSe não informado."}},
      {"number only", Cancelamento("321", "", 0), kToken, {"X118", "Chave da NFSe não informada."}},
      {"number and key, no date", Cancelamento("321", "ABC", 0), kToken,
       {"X122", "Data Emissão da NFSe não informada."}},
      {"no authorization key", Cancelamento(), "", {"X125", "Emitente.WSChaveAutoriz não informada."}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = CTAConsult();
    o.WSChaveAutoriz = k.chaveAutoriz;
    CenarioCTA c(o);
    TInfCancelamento inf = k.inf;
    c.s.c.CancelarNFSe(inf);
    const TNFSeCancelaNFSeResponse& r = c.s.c.WebService().CancelaNFSe();
    EXPECT_EQ(Itens(r.Erros()), std::vector<Item>{k.erro});
    EXPECT_FALSE(r.Sucesso);
    // An empty message shows that the refusal comes before the request is built, not merely before
    // it is sent.
    EXPECT_EQ(r.ArquivoEnvio, "");
    EXPECT_TRUE(c.s.http->Requisicoes().empty());
  }
}

// One RPS per request, a lot number, an authorization key: each missing or exceeded stops
// the emission before anything is sent.
TEST(CTAConsult, EmissionChecks) {
  struct Caso {
    const char* nome;
    int notas;
    std::string lote, chaveAutoriz;
    std::vector<std::string> codigos;
  };
  // A key made of blanks counts as not informed, like an empty one.
  const std::vector<Caso> casos = {
      {"no RPS", 0, "7", kToken, {"X002"}},
      {"two RPS", 2, "7", kToken, {"X003"}},
      {"no lot number", 1, "", kToken, {"X111"}},
      {"no authorization key", 1, "7", "", {"X125"}},
      {"blank authorization key", 1, "7", "  ", {"X125"}},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.nome);
    OpcoesCenario o = CTAConsult();
    o.WSChaveAutoriz = k.chaveAutoriz;
    CenarioCTA c(o);
    // Numbers 10, 11 and so on, so that two invoices are refused for their count and not for being
    // equal.
    for (int i = 0; i < k.notas; ++i) Completa(c.s, std::to_string(10 + i));
    c.s.c.Emitir(k.lote, meUnitario, false);
    const TNFSeEmiteResponse& r = c.s.c.WebService().Emite();
    EXPECT_EQ(CodigosErro(r), k.codigos);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_TRUE(c.s.http->Requisicoes().empty());
  }
}

// Header and message travel escaped whole, '&' first: the message's own "&amp;" reaches
// the service as "&amp;amp;", which it reads back as the message's "&amp;", and the value
// as typed.
TEST(CTAConsult, ArgumentsEscapedWhole) {
  CenarioCTA c;
  TNFSe& n = Completa(c.s);
  // Holds the three characters that escaping has to treat, so each layer can be recognised in the
  // text.
  n.Tomador.RazaoSocial = "SILVA & FILHOS <LTDA>";
  c.s.Responder(RetornoEmissao("<numeroNota>1</numeroNota>"));
  c.s.c.Emitir("7", meUnitario, false);
  const std::string corpo = c.s.Ultima().Body;
  const std::string mensagem = c.s.c.WebService().Emite().ArquivoEnvio;
  EXPECT_NE(mensagem.find("SILVA &amp; FILHOS &lt;LTDA&gt;"), std::string::npos) << mensagem;
  EXPECT_NE(corpo.find("<arg1>&lt;nfseLote xmlns="), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("SILVA &amp;amp; FILHOS &amp;lt;LTDA&amp;gt;"), std::string::npos) << corpo;
  EXPECT_NE(corpo.find("<arg0>&lt;cabecalhoNfseLote xmlns="), std::string::npos) << corpo;
  const Argumentos a = ArgumentosDe(corpo);
  EXPECT_EQ(a.Mensagem, mensagem);
  EXPECT_EQ(TextoEm(a.Mensagem, {"tomador", "razaoSocial"}), "SILVA & FILHOS <LTDA>");
  // The body builder on its own: markup in the header and a bare "&" in the message are escaped
  // alike, as it takes both arguments as plain text.
  EXPECT_EQ(TVexaNFSeXWebserviceCTAConsult::Corpo("<a>&amp;</a>", "x&y"),
            "<wsn:executar><arg0>&lt;a&gt;&amp;amp;&lt;/a&gt;</arg0><arg1>x&amp;y</arg1></wsn:executar>");
}

// The authorization key travels in the request only: the saved request and answer files,
// the lot file and the log lines show it masked, however it is escaped there.
TEST(CTAConsult, AuthorizationKeyMaskedOutsideTheRequest) {
  // With "&", "<" and ">" in it, the key looks different at each level of escaping. A mask that
  // knew only the plain form would let the others through.
  const std::string chave = "tok&en<1>";
  OpcoesCenario o = CTAConsult();
  o.WSChaveAutoriz = chave;
  CenarioCTA c(o);
  Cenario& s = c.s;
  s.c.Configuracoes().Geral().Salvar = true;
  s.c.Configuracoes().WebServices().Salvar = true;
  s.c.Configuracoes().Arquivos().Salvar = true;
  Completa(s);
  s.Responder(RetornoEmissao("<numeroNota>1</numeroNota>"));
  s.c.Emitir("7", meUnitario, false);
  ASSERT_EQ(s.http->Requisicoes().size(), 1u);
  // The counterpart of the masking: the service must still receive the real key, so the mask may
  // not touch the request itself.
  EXPECT_EQ(TextoEm(ArgumentosDe(s.Ultima().Body).Mensagem, {"autenticacao", "token"}), chave);
  s.Responder(RetornoCancelamento("<protocolo>P1</protocolo>"));
  TInfCancelamento inf = Cancelamento();
  s.c.CancelarNFSe(inf);
  ASSERT_EQ(s.http->Requisicoes().size(), 2u);
  // The invoice already sent is removed first, because the family takes one RPS per request.
  s.c.NotasFiscais().Clear();
  Completa(s, "20");
  // Writes the lot without sending it, so no answer is queued. The lot number is the start of the
  // file name searched for below.
  s.c.GerarLote("8");
  const auto lotes = ArquivosTerminadosEm(s.dir.path(), "8-env-lot.xml");
  ASSERT_EQ(lotes.size(), 1u);
  EXPECT_NE(testsupport::ReadFile(lotes[0]).find("<token>********</token>"), std::string::npos);
  // The key as typed, as it stands in the message, and as it stands in the envelope, where the
  // message is escaped again: "&" becomes "&amp;" and then "&amp;amp;".
  const std::vector<std::string> formas = {chave, EscaparTextoXml(chave), EscaparTextoXml(EscaparTextoXml(chave))};
  const ArquivosSalvos salvos = ConferirArquivosSalvos(s.dir.path(), formas, "********");
  EXPECT_GE(salvos.Total, 3);
  EXPECT_GE(salvos.Mascarados, 3);
  // A log line of the envelope as sent.
  auto cliente = Provedor(s).CriarServiceClient(tmGerar);
  // The envelope of the emission, which holds the key in its doubly escaped form.
  const std::string linha = cliente->MascararCredenciais(s.http->Requisicoes()[0].Body);
  for (const std::string& f : formas) EXPECT_EQ(linha.find(f), std::string::npos) << f;
  EXPECT_NE(linha.find("********"), std::string::npos);
}

// The catalogue gives the namespaces: without the family's (XMLNameSpace) or the web
// service's (NameSpace) nothing is sent and the error names the key.
TEST(CTAConsult, MissingNamespacesNameTheKey) {
  struct Caso {
    const char* nome;
    bool semXml, producao;
    std::string chave;
  };
  // Both environments lose the namespace in each case, but the error must name the key of the
  // environment in use.
  const std::vector<Caso> casos = {
      {"XMLNameSpace in production", true, true, "ProXMLNameSpace"},
      {"XMLNameSpace in homologation", true, false, "HomXMLNameSpace"},
      {"NameSpace in production", false, true, "ProNameSpace"},
      {"NameSpace in homologation", false, false, "HomNameSpace"},
  };
  for (const Caso& k : casos) {
    for (bool cancelamento : {false, true}) {
      SCOPED_TRACE(std::string(k.nome) + (cancelamento ? " (cancellation)" : " (emission)"));
      OpcoesCenario o = CTAConsult(k.producao);
      if (k.semXml)
        o.XMLNameSpace = {};
      else
        o.NameSpace = {};
      CenarioCTA c(o);
      // A pointer, because the response is one of two objects and a reference could not be set in
      // the branches.
      TNFSeWebserviceResponse* r = nullptr;
      if (cancelamento) {
        TInfCancelamento inf = Cancelamento();
        c.s.c.CancelarNFSe(inf);
        r = &c.s.c.WebService().CancelaNFSe();
      } else {
        Completa(c.s);
        c.s.c.Emitir("7", meUnitario, false);
        r = &c.s.c.WebService().Emite();
      }
      EXPECT_EQ(CodigosErro(*r), std::vector<std::string>{"X999"});
      ASSERT_GT(r->Erros().Count(), 0);
      // Searched with the parenthesis and the word before it, so "ProNameSpace" cannot be
      // satisfied by some longer key name.
      EXPECT_NE(r->Erros().Items(0).Descricao.find("(chave " + k.chave + ")"), std::string::npos)
          << r->Erros().Items(0).Descricao;
      EXPECT_TRUE(c.s.http->Requisicoes().empty());
    }
  }
}

// With validation on, the schemas the family names are required: a missing file stops
// the operation with the core's X800 naming it, before anything is sent.
TEST(CTAConsult, ValidationNeedsTheFamilySchemas) {
  struct Caso {
    bool cancelamento;
    const char* schema;
  };
  for (const Caso& k : {Caso{false, "RecepcaoNFSe_v1.00.xsd"}, Caso{true, "CancelamentoNFSe_v1.00.xsd"}}) {
    SCOPED_TRACE(k.schema);
    CenarioCTA c;
    // Turns validation back on after the scene's constructor switched it off. No answer is queued,
    // because nothing may be sent.
    c.s.c.Provider()->ConfigSchemas().Validar = true;
    const TNFSeWebserviceResponse& r = EmitirOuCancelar(c, k.cancelamento);
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, "X800");
    EXPECT_NE(r.Erros().Items(0).Descricao.find(k.schema), std::string::npos) << r.Erros().Items(0).Descricao;
    EXPECT_TRUE(c.s.http->Requisicoes().empty());
  }
}

// Queries and the other operations are not offered.
TEST(CTAConsult, OperationsNotOffered) {
  CenarioCTA c;
  // An operation that is not offered raises an exception rather than recording an error in the
  // response, so the text is taken from the exception.
  const std::string msg = testsupport::MessageOf<std::exception>([&] { c.s.c.ConsultarLoteRps("P1", "7"); });
  EXPECT_NE(msg.find("não implementado para este provedor"), std::string::npos) << msg;
  EXPECT_TRUE(c.s.http->Requisicoes().empty());
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
