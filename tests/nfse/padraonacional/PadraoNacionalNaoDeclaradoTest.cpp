// What nobody stated is never declared: a required code of a group the invoice writes
// that the caller never set stops the DPS naming the element (or takes the schema's
// "unknown" code); a party the layout must name is refused naming what it was given by;
// what the layout has no room for is alerted; an INI code outside its table is read as
// not stated, with an alert.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "PadraoNacionalCenario.hpp"
#include "PadraoNacionalTestSupport.hpp"
#include "VexaJSON.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

using Strings = std::vector<std::string>;

// A deduction document of the amounts, its kind stated.
TDocDeducaoCollectionItem& DocumentoDeducao(TValores& v) {
  TDocDeducaoCollectionItem& d = *v.DocDeducao.New();
  d.nDoc = "REC-1";
  d.tpDedRed = drMateriais;
  d.dtEmiDoc = EncodeDate(2026, 2, 20);
  d.vDedutivelRedutivel = 10;
  d.vDeducaoReducao = 10;
  return d;
}

class NaoDeclarado : public ::testing::Test, public teste::PadraoNacionalBase {
protected:
  // An invoice whose DPS both versions' official schemas take.
  static void Nota(TNFSe& n) { teste::PreencherPrestadorCNPJ(n); }
  // The IBS/CBS group with its operation indicator, situation and classification.
  static void IBSCBS(TNFSe& n) {
    n.IBSCBS.cIndOp = "100301";
    n.IBSCBS.valores.trib.gIBSCBS.CST = cst000;
    n.IBSCBS.valores.trib.gIBSCBS.cClassTrib = "000001";
  }
  // A reimbursement document of the IBS/CBS group (gReeRepRes) by a 44-digit NF-e key,
  // every code of it stated.
  static TdocumentosCollectionItem& Reembolso(TNFSe& n) {
    TdocumentosCollectionItem& d = *n.IBSCBS.valores.gReeRepRes.documentos.New();
    d.dFeNacional.tipoChaveDFe = tcNFe;
    d.dFeNacional.ChaveDFe = "35260211222333000181550010000012341000012345";
    d.dtEmiDoc = EncodeDate(2026, 2, 20);
    d.dtCompDoc = EncodeDate(2026, 2, 28);
    d.tpReeRepRes = trrr03;
    d.vlrReeRepRes = 120;
    return d;
  }
  // A deduction document with its kind stated.
  static TDocDeducaoCollectionItem& Deducao(TNFSe& n) {
    n.Servico.infoCompl.xInfComp.clear();
    return DocumentoDeducao(n.Servico.Valores);
  }
  // The lines of ConteudoForaDoLeiaute that start with Elemento + ": ".
  static Strings Linhas(const std::vector<std::string>& Fora, const std::string& Elemento) {
    Strings r;
    for (const std::string& l : Fora)
      if (l.starts_with(Elemento + ": ")) r.push_back(l);
    return r;
  }
  static bool Tem(const std::string& Texto, const std::string& Parte) { return Texto.find(Parte) != std::string::npos; }
  // An invoice made by Preencher and the line of ConteudoForaDoLeiaute it gives.
  struct CasoLinha {
    const char* Nome;
    std::function<void(TNFSe&)> Preencher;
    std::string Linha;
  };
};

// A required code of a group the DPS writes that the caller never set: refused before the
// document is built, naming the element and that it was not stated, also as an alert of
// the writer; with the code stated the same invoice fits its version.
TEST_F(NaoDeclarado, RequiredCodesNobodyStatedStopTheDpsNamingTheElement) {
  struct Caso {
    const char* Nome;
    TVersaoNFSe Versao;
    std::function<void(TNFSe&)> Preencher;
    std::string Elemento;  // the element refused
    std::string Motivo;    // what the line says of it
    std::function<void(TNFSe&)> Declarar;  // the code stated
    bool Vazio = true;  // written as an empty element (false: not written at all)
  };
  const std::string chave = "35503082211222333000181000000000001526031234567897";
  const std::vector<Caso> casos = {
      {"a substitution by its key alone", ve101, [&](TNFSe& n) { n.subst.chSubstda = chave; }, "subst/cMotivo",
       "o motivo da substituição (cMotivo) não foi informado; o leiaute nacional o exige no grupo subst",
       [](TNFSe& n) { n.subst.cMotivo = cmOutros; }},
      {"a deduction document without its kind", ve101,
       [](TNFSe& n) {
         n.Servico.infoCompl.xInfComp.clear();
         auto* d = n.Servico.Valores.DocDeducao.New();
         d->nDoc = "REC-1";
         d->dtEmiDoc = EncodeDate(2026, 2, 20);
         d->vDedutivelRedutivel = 10;
         d->vDeducaoReducao = 10;
       },
       "vDedRed/documentos/docDedRed[1]/tpDedRed",
       "o tipo da dedução ou redução (tpDedRed) não foi informado; o leiaute nacional o exige no grupo docDedRed",
       [](TNFSe& n) { n.Servico.Valores.DocDeducao.Items(0)->tpDedRed = drMateriais; }},
      {"a 1.00 benefit stating a base reduction but not its kind", ve100,
       [](TNFSe& n) {
         n.Servico.Valores.tribMun.nBM = "35503080000001";
         n.Servico.Valores.tribMun.pRedBCBM = 10;
       },
       "tribMun/BM/tpBM",
       "o tipo do benefício municipal (tpBM) não foi informado; o leiaute nacional o exige no grupo BM",
       [](TNFSe& n) { n.Servico.Valores.tribMun.tpBM = tbReducaoBCperc; }},
      {"a suspension by its process alone", ve101,
       [](TNFSe& n) { n.Servico.Valores.tribMun.nProcesso = "000123456789012345678901234567"; },
       "tribMun/exigSusp/tpSusp",
       "o tipo da suspensão da exigibilidade (tpSusp) não foi informado; o leiaute nacional o exige no grupo "
       "exigSusp",
       [](TNFSe& n) { n.Servico.Valores.tribMun.tpSusp = tsProcessoAdm; }},
      {"a 1.00 toll road without its wheels", ve100,
       [](TNFSe& n) {
         TExplRod& r = n.Servico.ExplRod;
         r.nEixos = 2;
         r.categVeic = cvCaminhao;
         r.sentido = "1";
         r.placa = "ABC1234";
         r.codAcessoPed = "1234567890";
         r.codContrato = "9876";
       },
       "explRod/rodagem", "o tipo de rodagem (rodagem) não foi informado; o leiaute nacional o exige no grupo explRod",
       [](TNFSe& n) { n.Servico.ExplRod.rodagem = trDupla; }},
      {"an IBS/CBS group by its situation and classification alone", ve101,
       [](TNFSe& n) {
         IBSCBS(n);
         n.IBSCBS.cIndOp.clear();
       },
       "IBSCBS/cIndOp",
       "o indicador da operação (cIndOp) não foi informado; o leiaute nacional o exige no grupo IBSCBS",
       [](TNFSe& n) { n.IBSCBS.cIndOp = "100301"; }, false},
      {"an IBS/CBS group without its situation", ve101,
       [](TNFSe& n) {
         IBSCBS(n);
         n.IBSCBS.valores.trib.gIBSCBS.CST = cstNenhum;
       },
       "IBSCBS/valores/trib/gIBSCBS/CST",
       "a situação tributária do IBS e da CBS (CST) não foi informado; o leiaute nacional o exige no grupo gIBSCBS",
       [](TNFSe& n) { n.IBSCBS.valores.trib.gIBSCBS.CST = cst000; }},
      // The model's defaults of the required codes below are "not stated": never "1"
      // (não optante, tributável, não retido), "1" (NFS-e) or "01" (real estate).
      {"a provider that does not state its Simples Nacional situation", ve101,
       [](TNFSe& n) { n.OptanteSN = TNFSe().OptanteSN; }, "prest/regTrib/opSimpNac",
       "a situação perante o Simples Nacional (opSimpNac) não foi informado; o leiaute nacional o exige no grupo "
       "regTrib (no INI: seção [Prestador], chave opSimpNac)",
       [](TNFSe& n) { n.OptanteSN = osnNaoOptante; }},
      {"a 1.00 municipal taxation that does not state the ISSQN's taxation", ve100,
       [](TNFSe& n) { n.Servico.Valores.tribMun.tribISSQN = TtribMun().tribISSQN; }, "tribMun/tribISSQN",
       "a tributação do ISSQN (tribISSQN) não foi informado; o leiaute nacional o exige no grupo tribMun (no INI: "
       "seção [tribMun], chave tribISSQN)",
       [](TNFSe& n) { n.Servico.Valores.tribMun.tribISSQN = tiExportacao; }},
      {"a municipal taxation that does not state the ISSQN's withholding", ve101,
       [](TNFSe& n) { n.Servico.Valores.tribMun.tpRetISSQN = TtribMun().tpRetISSQN; }, "tribMun/tpRetISSQN",
       "o tipo de retenção do ISSQN (tpRetISSQN) não foi informado; o leiaute nacional o exige no grupo tribMun (no "
       "INI: seção [tribMun], chave tpRetISSQN)",
       [](TNFSe& n) { n.Servico.Valores.tribMun.tpRetISSQN = trRetidoPeloTomador; }},
      {"a reimbursement document by a 44-digit NF-e key without the key's kind", ve101,
       [](TNFSe& n) {
         IBSCBS(n);
         Reembolso(n).dFeNacional.tipoChaveDFe = TdFeNacional().tipoChaveDFe;
       },
       "IBSCBS/valores/gReeRepRes/documentos[1]/dFeNacional/tipoChaveDFe",
       "o tipo do documento da chave (tipoChaveDFe) não foi informado; o leiaute nacional o exige no grupo "
       "dFeNacional",
       [](TNFSe& n) { n.IBSCBS.valores.gReeRepRes.documentos.Items(0)->dFeNacional.tipoChaveDFe = tcNFe; }},
      {"a reimbursement document without its kind", ve101,
       [](TNFSe& n) {
         IBSCBS(n);
         Reembolso(n).tpReeRepRes = TdocumentosCollectionItem().tpReeRepRes;
       },
       "IBSCBS/valores/gReeRepRes/documentos[1]/tpReeRepRes",
       "o tipo do reembolso, repasse ou ressarcimento (tpReeRepRes) não foi informado; o leiaute nacional o exige no "
       "grupo documentos",
       [](TNFSe& n) { n.IBSCBS.valores.gReeRepRes.documentos.Items(0)->tpReeRepRes = trrr99; }},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Nota(n);
    c.Preencher(n);
    auto w = Writer(n, c.Versao);
    EXPECT_EQ(w->ConteudoForaDoLeiaute(), Strings{c.Elemento + ": " + c.Motivo});
    w->GerarXml();
    EXPECT_TRUE(std::any_of(w->ListaDeAlertas.begin(), w->ListaDeAlertas.end(), [&](const std::string& a) {
      return Tem(a, "/" + c.Elemento + "(") && Tem(a, c.Motivo);
    }));
    // Written, the element holds no code (nobody stated one), or is not there at all.
    const std::string nome = c.Elemento.substr(c.Elemento.rfind('/') + 1);
    const std::string xml = w->Document().GetXml();
    if (c.Vazio)
      EXPECT_TRUE(Tem(xml, "<" + nome + "/>") || Tem(xml, "<" + nome + "></" + nome + ">")) << xml;
    else
      EXPECT_FALSE(Tem(xml, "<" + nome)) << xml;
    c.Declarar(n);
    EXPECT_EQ(Writer(n, c.Versao)->ConteudoForaDoLeiaute(), Strings{});
    const auto xsd = teste::SchemaDPS(VersaoNFSeToStr(c.Versao));
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(Gerar(n, c.Versao), xsd), "");
    }
  }
}

// A reimbursement document stated without the rest of the IBS/CBS group carries the group
// (it is never dropped): the DPS is refused for what the group lacks; in 1.00 it is
// content the version cannot carry.
TEST_F(NaoDeclarado, AReimbursementDocumentAloneCarriesTheGroup) {
  TNFSe n;
  Nota(n);
  Reembolso(n);
  EXPECT_TRUE(TNFSeW_PadraoNacional::TemIBSCBS(n.IBSCBS));
  EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(),
            (Strings{"IBSCBS/cIndOp: o indicador da operação (cIndOp) não foi informado; o leiaute nacional o exige no "
                     "grupo IBSCBS",
                     "IBSCBS/valores/trib/gIBSCBS/CST: a situação tributária do IBS e da CBS (CST) não foi informado; o "
                     "leiaute nacional o exige no grupo gIBSCBS",
                     "IBSCBS/valores/trib/gIBSCBS/cClassTrib: a classificação tributária do IBS e da CBS (cClassTrib) "
                     "não foi informado; o leiaute nacional o exige no grupo gIBSCBS"}));
  EXPECT_TRUE(Tem(Gerar(n, ve101), "<gReeRepRes><documentos><dFeNacional><tipoChaveDFe>2</tipoChaveDFe>"));
  EXPECT_EQ(Linhas(Writer(n, ve100)->ConteudoForaDoLeiaute(), "IBSCBS").size(), 1u);
  // A layout that does not write the documents (IPM's) does not count them.
  EXPECT_FALSE(TNFSeW_PadraoNacional::TemIBSCBS(n.IBSCBS, true, false));
}

// A foreign-trade group that does not state the link between the parties is written with
// the schema's "unknown" code (9), never "sem vínculo" (0); read back it stays unknown.
TEST_F(NaoDeclarado, AnUnstatedLinkOfForeignTradeIsWrittenUnknown) {
  TNFSe n;
  teste::PreencherPrestadorCPF(n);  // with a foreign-trade group
  n.Servico.comExt.vincPrest = TComExterior().vincPrest;
  n.Intermediario.Endereco.CodigoPais = 6289;  // a country the table knows, read back as such
  for (const TVersaoNFSe v : {ve100, ve101}) {
    SCOPED_TRACE(VersaoNFSeToStr(v));
    const std::string xml = Gerar(n, v);
    EXPECT_TRUE(Tem(xml, "<vincPrest>9</vincPrest>")) << xml;
    const auto xsd = teste::SchemaDPS(VersaoNFSeToStr(v));
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(xml, xsd), "");
    }
    TNFSe lida;
    Ler(lida, xml);
    EXPECT_EQ(vincPrestToStr(lida.Servico.comExt.vincPrest), "9");
    EXPECT_EQ(Gerar(lida, v), xml);
  }
}

// A party the layout must name, given without its name, is refused naming what it was
// given by; so is an IBS/CBS recipient; a recipient's address must name its place.
TEST_F(NaoDeclarado, PartiesTheLayoutMustNameAreRefusedNamingWhatTheyWereGivenBy) {
  const std::vector<CasoLinha> casos = {
      {"a taker by its address alone",
       [](TNFSe& n) {
         n.Tomador.IdentificacaoTomador.CpfCnpj.clear();
         n.Tomador.RazaoSocial.clear();
         n.Tomador.Contato.Email.clear();
       },
       "toma/xNome: o tomador informado (end) não tem nome (RazaoSocial); o nome é obrigatório no grupo toma"},
      {"an intermediary by its address alone",
       [](TNFSe& n) {
         n.Intermediario.Identificacao = TIdentificacao();
         n.Intermediario.RazaoSocial.clear();
       },
       "interm/xNome: o intermediário informado (end) não tem nome (RazaoSocial); o nome é obrigatório no grupo "
       "interm"},
      {"an IBS/CBS recipient without its name",
       [](TNFSe& n) {
         TDadosdaPessoa& d = n.IBSCBS.dest;
         d.CNPJCPF = "11444777000161";
         d.ender.endNac.cMun = 3304557;
         d.ender.endNac.CEP = "20040020";
         d.ender.xLgr = "Rua do Ouvidor";
         d.ender.nro = "50";
         d.ender.xBairro = "Centro";
       },
       "IBSCBS/dest/xNome: o destinatário informado (CNPJ/CPF, end) não tem nome (xNome); o nome é obrigatório no "
       "grupo dest"},
      {"an IBS/CBS recipient by its e-mail alone, beside the group",
       [](TNFSe& n) {
         IBSCBS(n);
         n.IBSCBS.dest.email = "destino@example.com";
       },
       "IBSCBS/dest/xNome: o destinatário informado (email) não tem nome (xNome); o nome é obrigatório no grupo "
       "dest"},
      {"an IBS/CBS recipient's address naming no place",
       [](TNFSe& n) {
         IBSCBS(n);
         TDadosdaPessoa& d = n.IBSCBS.dest;
         d.CNPJCPF = "11444777000161";
         d.xNome = "Destinatario SA";
         d.ender.xLgr = "Rua do Ouvidor";
         d.ender.nro = "50";
         d.ender.xBairro = "Centro";
       },
       "IBSCBS/dest/end/endNac/cMun: o endereço do destinatário não tem município (cMun) nem país (cPais), e o grupo "
       "end leva um deles"},
      // Suppliers are parties too: never dropped for want of a name.
      {"a deduction document's supplier by its CNPJ alone",
       [](TNFSe& n) { Deducao(n).fornec.Identificacao.CpfCnpj = "11.444.777/0001-61"; },
       "vDedRed/documentos/docDedRed[1]/fornec/xNome: o fornecedor informado (CNPJ/CPF) não tem nome (RazaoSocial); "
       "o nome é obrigatório no grupo fornec"},
      {"a deduction document's supplier by its NIF and e-mail",
       [](TNFSe& n) {
         TInfoPessoa& f = Deducao(n).fornec;
         f.Identificacao.Nif = "NIF-4455";
         f.Contato.Email = "fornecedor@example.com";
       },
       "vDedRed/documentos/docDedRed[1]/fornec/xNome: o fornecedor informado (NIF, email) não tem nome (RazaoSocial); "
       "o nome é obrigatório no grupo fornec"},
      {"a reimbursement document's supplier by its CPF alone",
       [](TNFSe& n) {
         IBSCBS(n);
         Reembolso(n).fornec.CNPJCPF = "52998224725";
       },
       "IBSCBS/valores/gReeRepRes/documentos[1]/fornec/xNome: o fornecedor informado (CNPJ/CPF) não tem nome (xNome); "
       "o nome é obrigatório no grupo fornec"},
      {"a reimbursement document's supplier by its NIF alone",
       [](TNFSe& n) {
         IBSCBS(n);
         Reembolso(n);
         Reembolso(n).fornec.NIF = "NIF-4455";
       },
       "IBSCBS/valores/gReeRepRes/documentos[2]/fornec/xNome: o fornecedor informado (NIF) não tem nome (xNome); o "
       "nome é obrigatório no grupo fornec"},
  };
  for (const CasoLinha& c : casos) {
    SCOPED_TRACE(c.Nome);
    TNFSe n;
    Nota(n);
    c.Preencher(n);
    EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(), Strings{c.Linha});
  }
  // Named, both suppliers go out in their groups, and the DPS fits the official schema.
  {
    TNFSe n;
    Nota(n);
    IBSCBS(n);
    TDocDeducaoCollectionItem& d = Deducao(n);
    d.fornec.Identificacao.CpfCnpj = "11.444.777/0001-61";
    d.fornec.RazaoSocial = "Fornecedora de Materiais SA";
    TdocumentosCollectionItem& r = Reembolso(n);
    r.fornec.NIF = "NIF-4455";
    r.fornec.xNome = "Agencia do Exterior";
    EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(), Strings{});
    const std::string xml = Gerar(n, ve101);
    EXPECT_TRUE(Tem(xml, "<fornec><CNPJ>11444777000161</CNPJ><xNome>Fornecedora de Materiais SA</xNome></fornec>"))
        << xml;
    EXPECT_TRUE(Tem(xml, "<fornec><NIF>NIF-4455</NIF><xNome>Agencia do Exterior</xNome></fornec>")) << xml;
    const auto xsd = teste::SchemaDPS("1.01");
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(xml, xsd), "");
    }
  }
  // A taker nobody identified, with the number and country callers fill in ("0", Brazil),
  // is no party: no "toma", nothing refused.
  {
    TNFSe n;
    Nota(n);
    n.Tomador = TDadosTomador();
    n.Tomador.Endereco.Numero = "0";
    n.Tomador.Endereco.CodigoPais = 1058;
    n.Tomador.Endereco.xPais = "BRASIL";
    n.Tomador.Endereco.TipoLogradouro = "RUA";
    EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(), Strings{});
    EXPECT_FALSE(Tem(Gerar(n, ve101), "<toma>"));
  }
  // In 1.00, which has no IBS/CBS group, a recipient stated alone is content the version
  // cannot carry.
  TNFSe n;
  Nota(n);
  n.IBSCBS.dest.CNPJCPF = "11444777000161";
  EXPECT_EQ(Linhas(Writer(n, ve100)->ConteudoForaDoLeiaute(), "IBSCBS").size(), 1u);
}

// An address marked abroad (UF "EX", the municipality 9999999, a foreign taker) without
// its country is refused naming endExt/cPais, and its cPais is never written "ZZ".
TEST_F(NaoDeclarado, AnAddressAbroadWithoutItsCountryIsRefusedNeverWrittenZZ) {
  const std::vector<CasoLinha> casos = {
      {"a taker marked UF EX",
       [](TNFSe& n) {
         n.Tomador.Endereco.CodigoMunicipio.clear();
         n.Tomador.Endereco.UF = "EX";
       },
       "toma/end/endExt/cPais: o endereço do tomador está no exterior (UF \"EX\") e não tem país (CodigoPais), que o "
       "grupo endExt exige"},
      {"an intermediary in the municipality 9999999",
       [](TNFSe& n) { n.Intermediario.Endereco.CodigoMunicipio = "9999999"; },
       "interm/end/endExt/cPais: o endereço do intermediário está no exterior (município 9999999) e não tem país "
       "(CodigoPais), que o grupo endExt exige"},
      {"a foreign taker",
       [](TNFSe& n) {
         n.Tomador.TomadorExterior = snSim;
         n.Tomador.Endereco.CodigoMunicipio.clear();
       },
       "toma/end/endExt/cPais: o endereço do tomador está no exterior (tomador do exterior) e não tem país "
       "(CodigoPais), que o grupo endExt exige"},
  };
  for (const CasoLinha& c : casos) {
    SCOPED_TRACE(c.Nome);
    for (const TVersaoNFSe v : {ve100, ve101}) {
      SCOPED_TRACE(VersaoNFSeToStr(v));
      TNFSe n;
      Nota(n);
      c.Preencher(n);
      EXPECT_EQ(Writer(n, v)->ConteudoForaDoLeiaute(), Strings{c.Linha});
      const std::string xml = Gerar(n, v);
      EXPECT_FALSE(Tem(xml, "ZZ")) << xml;
      EXPECT_TRUE(Tem(xml, "<cPais></cPais>") || Tem(xml, "<cPais/>")) << xml;
    }
  }
  // With its country it goes.
  TNFSe n;
  Nota(n);
  n.Tomador.Endereco.CodigoMunicipio.clear();
  n.Tomador.Endereco.UF = "EX";
  n.Tomador.Endereco.CodigoPais = 2496;
  EXPECT_EQ(Writer(n, ve101)->ConteudoForaDoLeiaute(), Strings{});
}

// What the layout has no room for (a taker's or intermediary's IE, a foreign document, a
// NIF beside the CPF/CNPJ) is not sent, and is said so in an alert, not refused.
TEST_F(NaoDeclarado, WhatTheLayoutCannotCarryOfAPartyIsAlerted) {
  TNFSe n;
  Nota(n);
  n.Tomador.IdentificacaoTomador.InscricaoEstadual = "110042490114";
  n.Tomador.IdentificacaoTomador.Nif = "NIF-77";
  n.Intermediario.Identificacao.DocEstrangeiro = "PASS-123";
  auto w = Writer(n, ve101);
  EXPECT_EQ(w->ConteudoForaDoLeiaute(), Strings{});
  const Strings esperadas{
      "toma/IE: a inscrição estadual do tomador não tem lugar no leiaute nacional e não é enviada [110042490114]",
      "toma/NIF: o NIF do tomador não vai ao lado do CNPJ/CPF (o leiaute leva um dos dois) e não é enviado [NIF-77]",
      "interm/DocEstrangeiro: o documento estrangeiro do intermediário não tem lugar no leiaute nacional (que leva o "
      "NIF) e não é enviado [PASS-123]"};
  w->GerarXml();
  for (const std::string& l : esperadas) {
    const std::string elemento = l.substr(0, l.find(": "));
    EXPECT_TRUE(std::any_of(w->ListaDeAlertas.begin(), w->ListaDeAlertas.end(), [&](const std::string& a) {
      return Tem(a, "/" + elemento + "(") && Tem(a, l.substr(l.find(": ") + 2));
    })) << l;
  }
  const std::string xml = w->Document().GetXml();
  EXPECT_FALSE(Tem(xml, "110042490114"));
  EXPECT_FALSE(Tem(xml, "PASS-123"));
}

// An INI code outside its table is read as not stated, with an alert naming the key and
// the text, as the XML reading does: an unknown withholding never becomes "1" (withheld),
// nor an unknown regime a statement.
TEST_F(NaoDeclarado, IniCodesOutsideTheirTablesAreNotStatedWithAnAlert) {
  TNFSe n;
  auto r = Reader(n,
                  "[IdentificacaoNFSe]\r\nTipoXML=RPS\r\n[Prestador]\r\nopSimpNac=3\r\nRegimeApuracaoSN=7\r\n"
                  "[tribFederal]\r\nCST=01\r\nvPis=6,5\r\ntpRetPisCofins=X\r\n");
  r->LerIni();
  EXPECT_EQ(RegimeApuracaoSNToStr(n.RegimeApuracaoSN), "");
  EXPECT_EQ(tpRetPisCofinsToStr(n.Servico.Valores.tribFed.tpRetPisCofins), "");
  EXPECT_EQ(r->ListaDeAlertas, (Strings{"Código desconhecido em RegimeApuracaoSN: \"7\"",
                                        "Código desconhecido em tpRetPisCofins: \"X\""}));
  // Written again, neither is declared.
  const std::string xml = Gerar(n, ve101);
  EXPECT_FALSE(Tem(xml, "<regApTribSN>")) << xml;
  EXPECT_FALSE(Tem(xml, "<tpRetPisCofins>")) << xml;
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

namespace {

// The emission's refusal of a DPS of the scene's note (number 123) that states none of
// opSimpNac, tribISSQN and tpRetISSQN: each element named, with the INI key to add.
std::vector<teste::Item> RecusasSemCodigosExigidos() {
  const std::string dps = "Erro de Validação: DPS \"DPS355030821122233300018100001000000000000123\": ";
  return {
      {"X800", dps + "prest/regTrib/opSimpNac: a situação perante o Simples Nacional (opSimpNac) não foi "
                     "informado; o leiaute nacional o exige no grupo regTrib (no INI: seção [Prestador], "
                     "chave opSimpNac)"},
      {"X800", dps + "tribMun/tribISSQN: a tributação do ISSQN (tribISSQN) não foi informado; o leiaute "
                     "nacional o exige no grupo tribMun (no INI: seção [tribMun], chave tribISSQN)"},
      {"X800", dps + "tribMun/tpRetISSQN: o tipo de retenção do ISSQN (tpRetISSQN) não foi informado; o "
                     "leiaute nacional o exige no grupo tribMun (no INI: seção [tribMun], chave "
                     "tpRetISSQN)"},
  };
}

}  // namespace

// Through the component: an INI of the national form whose required codes are outside
// their tables (or empty) loads with those codes not stated and the reader's alerts on
// the invoice and the list; the emission then refuses the DPS naming each element, and
// nothing is signed, saved or sent.
TEST(NaoDeclaradoIni, UnknownRequiredCodesAreNotStatedAlertedAndRefusedByTheEmission) {
  teste::CenarioNacional s;
  s.Nota();
  std::string ini = s.c.NotasFiscais().GerarIni();
  s.c.NotasFiscais().Clear();
  auto trocar = [&ini](const std::string& De, const std::string& Para) {
    const size_t p = ini.find(De);
    ASSERT_NE(p, std::string::npos) << De << "\n" << ini;
    ini.replace(p, De.size(), Para);
  };
  trocar("\r\nopSimpNac=3\r\n", "\r\nopSimpNac=8\r\n");
  trocar("\r\ntribISSQN=1\r\n", "\r\ntribISSQN=7\r\n");
  trocar("\r\ntpRetISSQN=1\r\n", "\r\ntpRetISSQN=9\r\n");

  ASSERT_TRUE(s.c.NotasFiscais().LoadFromIni(ini));
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
  const std::string alertas =
      "Código desconhecido em opSimpNac: \"8\"\r\nCódigo desconhecido em tribISSQN: \"7\"\r\n"
      "Código desconhecido em tpRetISSQN: \"9\"";
  EXPECT_EQ(nota.Alertas, alertas);
  EXPECT_EQ(s.c.NotasFiscais().Alertas, alertas);
  EXPECT_EQ(OptanteSNToStr(nota.NFSe().OptanteSN), "");
  EXPECT_EQ(tribISSQNToStr(nota.NFSe().Servico.Valores.tribMun.tribISSQN), "");
  EXPECT_EQ(tpRetISSQNToStr(nota.NFSe().Servico.Valores.tribMun.tpRetISSQN), "");

  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_FALSE(r.Sucesso);
  // The load's alerts reach the emission's answer too, and stay on the invoice.
  EXPECT_EQ(teste::Itens(r.Alertas()), (std::vector<teste::Item>{{"", "Código desconhecido em opSimpNac: \"8\""},
                                                                  {"", "Código desconhecido em tribISSQN: \"7\""},
                                                                  {"", "Código desconhecido em tpRetISSQN: \"9\""}}));
  EXPECT_EQ(nota.Alertas.substr(0, alertas.size()), alertas);
  EXPECT_EQ(teste::Itens(r.Erros()), RecusasSemCodigosExigidos());
  EXPECT_TRUE(s.http->Requisicoes().empty());
  EXPECT_TRUE(s.Assinados.empty());
  EXPECT_EQ(s.Arquivos(), std::vector<std::filesystem::path>{});

  // Empty codes, or keys that are missing, state nothing either, and are no unknown
  // codes: not stated, without an alert.
  std::string vazio = ini;
  for (const char* chave : {"opSimpNac=8", "tribISSQN=7"}) {
    const size_t p = vazio.find(chave);
    ASSERT_NE(p, std::string::npos);
    vazio.replace(p, std::string(chave).size(), std::string(chave).substr(0, std::string(chave).size() - 1));
  }
  const size_t p = vazio.find("tpRetISSQN=9\r\n");
  ASSERT_NE(p, std::string::npos);
  vazio.erase(p, std::string("tpRetISSQN=9\r\n").size());
  s.c.NotasFiscais().Clear();
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromIni(vazio));
  const TNotaFiscal& semCodigos = *s.c.NotasFiscais().Items(0);
  EXPECT_EQ(semCodigos.Alertas, "");
  EXPECT_EQ(s.c.NotasFiscais().Alertas, "");
  EXPECT_EQ(OptanteSNToStr(semCodigos.NFSe().OptanteSN), "");
  EXPECT_EQ(tribISSQNToStr(semCodigos.NFSe().Servico.Valores.tribMun.tribISSQN), "");
  EXPECT_EQ(tpRetISSQNToStr(semCodigos.NFSe().Servico.Valores.tribMun.tpRetISSQN), "");
}


// An RPS INI written when the model still defaulted opSimpNac, tribISSQN and tpRetISSQN
// lacks them: read through the national INI reader it leaves them not stated, and the
// emission's refusal names, besides each element, the section and key the INI is to add.
TEST(NaoDeclaradoIni, AnEarlierIniWithoutTheRequiredCodesIsRefusedNamingTheKeysToAdd) {
  teste::CenarioNacional s;
  s.Nota();
  std::string ini = s.c.NotasFiscais().GerarIni();
  s.c.NotasFiscais().Clear();
  for (const std::string linha : {"opSimpNac=3\r\n", "tribISSQN=1\r\n", "tpRetISSQN=1\r\n"}) {
    const size_t p = ini.find("\r\n" + linha);
    ASSERT_NE(p, std::string::npos) << linha << ini;
    ini.erase(p + 2, linha.size());
  }
  ASSERT_TRUE(s.c.NotasFiscais().LoadFromIni(ini));
  const TNFSeEmiteResponse& r = s.Emitir();
  EXPECT_FALSE(r.Sucesso);
  EXPECT_EQ(teste::Itens(r.Erros()), RecusasSemCodigosExigidos());
  EXPECT_TRUE(s.http->Requisicoes().empty());
}

// A deduction stated as a rate (pDR) or as an amount (vDR) leaves the deduction documents
// out of the DPS, and with them their suppliers: a supplier of that list given by its
// CNPJ alone stops nothing, and the DPS goes out, valid against the official schema.
TEST(NaoDeclaradoDeducao, ASupplierOfADocumentListTheDpsLeavesOutIsNotChecked) {
  struct Caso {
    const char* Nome;
    std::function<void(TValores&)> Deducao;
    std::string Grupo;  // the "vDedRed" written
  };
  const std::vector<Caso> casos = {
      {"a rate", [](TValores& v) { v.AliquotaDeducoes = 5; }, "<vDedRed><pDR>5.00</pDR></vDedRed>"},
      {"an amount", [](TValores& v) { v.ValorDeducoes = 100; }, "<vDedRed><vDR>100.00</vDR></vDedRed>"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    teste::CenarioNacional s;
    TNFSe& n = s.Nota();
    k.Deducao(n.Servico.Valores);
    DocumentoDeducao(n.Servico.Valores).fornec.Identificacao.CpfCnpj = "11.444.777/0001-61";
    s.http->Responder(200, "{\"nfseXmlGZipB64\":\"" +
                               TVexaNFSeProviderPadraoNacional::CompactarBase64(teste::NFSeNacional(s.Dps())) +
                               "\"}");
    const TNFSeEmiteResponse& r = s.Emitir();
    EXPECT_EQ(teste::Itens(r.Erros()), std::vector<teste::Item>{});
    EXPECT_TRUE(r.Sucesso);
    ASSERT_EQ(s.http->Requisicoes().size(), 1u);
    const std::string enviada = TVexaNFSeProviderPadraoNacional::DescompactarBase64(
        TVexaJSONObject::Parse(s.Ultima().Body)->GetAsString("dpsXmlGZipB64"));
    EXPECT_NE(enviada.find(k.Grupo), std::string::npos) << enviada;
    EXPECT_EQ(enviada.find("<fornec>"), std::string::npos) << enviada;
    // The scene signs with an empty "Signature"; the rest is the official schema's.
    const auto xsd = teste::SchemaDPS("1.01");
    if (!xsd.empty()) {
      EXPECT_EQ(teste::ErrosSchema(StringReplace(enviada, "<Signature/>", "", rfReplaceAll), xsd), "");
    }
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
