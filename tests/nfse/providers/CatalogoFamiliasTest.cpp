// The embedded municipality catalogue reaches the three families through the factory.
#include <gtest/gtest.h>

#include <functional>

#include "Bauhaus.Provider.hpp"
#include "Betha.Provider.hpp"
#include "Coplan.Provider.hpp"
#include "DBSeller.Provider.hpp"
#include "Fiorilli.Provider.hpp"
#include "GovDigital.Provider.hpp"
#include "ISSNet.Provider.hpp"
#include "ISSRio.Provider.hpp"
#include "SH3.Provider.hpp"
#include "Saatri.Provider.hpp"
#include "Tiplan.Provider.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXParametros.hpp"
// Families whose namespaces and actions come from the catalogue.
#include "Actcon.Provider.hpp"
#include "Desenvolve.Provider.hpp"
#include "Digifred.Provider.hpp"
#include "ISSVitoria.Provider.hpp"
#include "Libre.Provider.hpp"
#include "eReceita.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

TEST(CatalogoFamilias, EmbeddedMunicipalitiesSelectTheFamilyClasses) {
  struct Caso {
    int codigo;
    std::function<bool(IVexaNFSeXProvider*)> classe;
    const char* producao;
  };
  const std::vector<Caso> casos = {
      {5100201, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderCoplan201*>(p) != nullptr; },
       "https://www.gp.srv.br/tributario/aguaboa/anfse_web_service"},
      {1100023, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderFiorilli200*>(p) != nullptr; },
       "http://170.82.43.84:5660/IssWeb-ejb/IssWebWS/IssWebWS"},
      {1400100, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderSaatri203*>(p) != nullptr; },
       "https://boavista.saatri.com.br/servicos/nfse.svc"},
      {5201108, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderISSNet204*>(p) != nullptr; },
       "https://nfse.issnetonline.com.br/abrasf204/anapolis/nfse.asmx"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_TRUE(k.classe(c.Provider().get()));
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().RecepcionarSincrono, k.producao);
  }
}

// Rio de Janeiro: ISSRio with one production and one homologation address for every
// operation and the service namespace in both environments.
TEST(CatalogoFamilias, RioDeJaneiroIsServedByISSRio) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    c.Configuracoes().Geral().SetCodigoMunicipio(3304557);
    auto* p = dynamic_cast<TVexaNFSeProviderISSRio*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    const std::string url = producao ? "https://notacarioca.rio.gov.br/WSNacional/nfse.asmx"
                                     : "https://notacariocahom.rio.gov.br/WSNacional/nfse.asmx";
    for (TMetodo m : {tmRecepcionar, tmGerar, tmConsultarSituacao, tmConsultarLote, tmConsultarNFSePorRps,
                      tmConsultarNFSe, tmCancelarNFSe})
      EXPECT_EQ(p->GetWebServiceURL(m), url) << m;
    const TConfigWebServices& ws = p->ConfigWebServices();
    EXPECT_EQ(ws.Producao().NameSpace, "http://notacarioca.rio.gov.br/");
    EXPECT_EQ(ws.Homologacao().NameSpace, "http://notacarioca.rio.gov.br/");
    EXPECT_EQ(p->NameSpaceSchema(), "http://notacarioca.rio.gov.br/WSNacional/XSD/1/nfse_pcrj_v01.xsd");
  }
}

// Tubarão has the service's production host; homologation is the family's shared host.
// A Bauhaus municipality the sources give no address for has homologation only.
TEST(CatalogoFamilias, BauhausOperationsHaveTheirOwnPaths) {
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(4218707);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderBauhaus*>(c.Provider().get()), nullptr);
  const TConfigWebServices& ws = c.Provider()->ConfigWebServices();
  const std::string pro = "https://api-nfse-tubarao-sc.prefeituramoderna.com.br/ws/services/";
  const std::string hom = "https://api-nfse-homologacao.prefeituramoderna.com.br/ws/services/";
  EXPECT_EQ(ws.Producao().GerarNFSe, pro + "gerar");
  EXPECT_EQ(ws.Producao().ConsultarNFSeRps, pro + "consultar");
  EXPECT_EQ(ws.Producao().ConsultarNFSe, pro + "consultar");
  EXPECT_EQ(ws.Producao().CancelarNFSe, pro + "cancelar");
  EXPECT_EQ(ws.Producao().SubstituirNFSe, pro + "substituir");
  EXPECT_EQ(ws.Homologacao().GerarNFSe, hom + "gerar");
  EXPECT_EQ(ws.Homologacao().ConsultarNFSeRps, hom + "consultar");
  EXPECT_EQ(ws.Homologacao().ConsultarNFSe, hom + "consultar");
  EXPECT_EQ(ws.Homologacao().SubstituirNFSe, hom + "substituir");

  TVexaNFSeX petropolis;
  petropolis.Configuracoes().Geral().SetCodigoMunicipio(3303906);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderBauhaus*>(petropolis.Provider().get()), nullptr);
  EXPECT_EQ(petropolis.Provider()->ConfigWebServices().Producao().GerarNFSe, "");
  EXPECT_EQ(petropolis.Provider()->ConfigWebServices().Homologacao().CancelarNFSe, hom + "cancelar");
}

// Betha: Cruzeiro do Sul at version 2.02 with the one "nfseWS" address of the provider
// section for every operation; Araruama, without version, at version 1 with one address
// per operation (the lot situation query takes the lot's).
TEST(CatalogoFamilias, BethaAddressesFollowTheLayout) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    const std::string base = producao ? "http://e-gov.betha.com.br/e-nota-contribuinte-ws/"
                                      : "http://e-gov.betha.com.br/e-nota-contribuinte-test-ws/";
    TVexaNFSeX v202;
    v202.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    v202.Configuracoes().Geral().SetCodigoMunicipio(1200203);
    auto* p202 = dynamic_cast<TVexaNFSeProviderBetha202*>(v202.Provider().get());
    ASSERT_NE(p202, nullptr);
    for (TMetodo m : {tmRecepcionar, tmRecepcionarSincrono, tmGerar, tmConsultarLote, tmConsultarNFSePorRps,
                      tmConsultarNFSePorFaixa, tmCancelarNFSe, tmSubstituirNFSe})
      EXPECT_EQ(p202->GetWebServiceURL(m), base + "nfseWS") << m;

    TVexaNFSeX v1;
    v1.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    v1.Configuracoes().Geral().SetCodigoMunicipio(3300209);
    auto* p1 = dynamic_cast<TVexaNFSeProviderBetha*>(v1.Provider().get());
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->GetWebServiceURL(tmRecepcionar), base + "recepcionarLoteRps");
    EXPECT_EQ(p1->GetWebServiceURL(tmConsultarSituacao), base + "recepcionarLoteRps");
    EXPECT_EQ(p1->GetWebServiceURL(tmConsultarLote), base + "consultarLoteRps");
    EXPECT_EQ(p1->GetWebServiceURL(tmConsultarNFSePorRps), base + "consultarNfsePorRps");
    EXPECT_EQ(p1->GetWebServiceURL(tmConsultarNFSe), base + "consultarNfse");
    EXPECT_EQ(p1->GetWebServiceURL(tmCancelarNFSe), base + "cancelarNfse");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// GovDigital (Igarapé, no version in the sources: 2.00) and SH3 (Barroso) through the
// embedded catalogue.
TEST(CatalogoFamilias, GovDigitalAndSH3Municipalities) {
  {
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(3130101);
    ASSERT_NE(dynamic_cast<TVexaNFSeProviderGovDigital200*>(c.Provider().get()), nullptr);
    EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().RecepcionarSincrono, "https://ws.govdigital.com.br/ws/vgp");
    EXPECT_EQ(c.Provider()->ConfigWebServices().Homologacao().RecepcionarSincrono,
              "https://ws.homolog.govdigital.com.br/ws/vgp");
  }
  TVexaNFSeX c;
  c.Configuracoes().Geral().SetCodigoMunicipio(3105905);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderSH3200*>(c.Provider().get()), nullptr);
  EXPECT_EQ(c.Provider()->ConfigWebServices().Producao().RecepcionarSincrono, "https://barroso.nfiss.com.br/soap/");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// DBSeller (Sant'Ana do Livramento) at version 1, its namespace made from the address of
// the environment; Tiplan at version 1 (Angra dos Reis) and, by the ABRASF web-service
// namespace of its row, at 2.03 (Niteroi); Recife's row goes to ISSRecife; the
// own-server rows that name no vendor (Itaguai) stay without provider.
TEST(CatalogoFamilias, DBSellerAndTiplanMunicipalities) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    c.Configuracoes().Geral().SetCodigoMunicipio(4317103);
    auto* p = dynamic_cast<TVexaNFSeProviderDBSeller*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    const std::string ns = producao ? "http://nfe.sdolivramento.com.br/webservice/index/producao"
                                    : "http://hom.nfe.sdolivramento.com.br/webservice/index/homologacao";
    EXPECT_EQ(p->GetWebServiceURL(tmRecepcionar), ns);
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "");
    EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, "");
    auto cliente = p->CriarServiceClient(tmConsultarLote);
    auto* w = dynamic_cast<TVexaNFSeXWebserviceDBSeller*>(cliente.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->GetNamespace(), ns);
  }
  struct Caso {
    int codigo;
    TnfseProvedor provedor;
    TVersaoNFSe versao;
  };
  for (const Caso& k : {Caso{3303302, proTiplan, ve203}, Caso{3300100, proTiplan, ve100},
                        Caso{2611606, proISSRecife, ve100}}) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, k.provedor);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, k.versao);
  }
  TVexaNFSeX itaguai;
  try {
    itaguai.Configuracoes().Geral().SetCodigoMunicipio(3302007);
    ADD_FAILURE() << "Itaguai has a provider";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("não está associado a nenhum Provedor"), std::string::npos) << e.what();
  }
  TVexaNFSeX niteroi;
  niteroi.Configuracoes().Geral().SetCodigoMunicipio(3303302);
  ASSERT_NE(dynamic_cast<TVexaNFSeProviderTiplan203*>(niteroi.Provider().get()), nullptr);
  EXPECT_EQ(niteroi.Provider()->ConfigWebServices().Producao().Recepcionar,
            "https://nfse.niteroi.rj.gov.br/nfse/WSNacional2/nfse.asmx");
  TVexaNFSeX angra;
  angra.Configuracoes().Geral().SetCodigoMunicipio(3300100);
  EXPECT_NE(dynamic_cast<TVexaNFSeProviderTiplan*>(angra.Provider().get()), nullptr);
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

#include "ISSSalvador.Provider.hpp"
#include "Tinus.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// Salvador: ISSSalvador with its production and homologation service addresses. Mossoró:
// Tinus without version in the sources, so layout 1.00 (root "Arg"), with one service per
// operation beside the lot's in each environment.
TEST(CatalogoFamilias, SalvadorAndTinusMunicipalities) {
  for (bool producao : {true, false}) {
    SCOPED_TRACE(producao);
    TVexaNFSeX salvador;
    salvador.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    salvador.Configuracoes().Geral().SetCodigoMunicipio(2927408);
    auto* s = dynamic_cast<TVexaNFSeProviderISSSalvador*>(salvador.Provider().get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetWebServiceURL(tmRecepcionar),
              producao ? "https://nfse.salvador.ba.gov.br/rps/ENVIOLOTERPS/EnvioLoteRPS.svc"
                       : "https://notahml.salvador.ba.gov.br/rps/EnvioLoteRPS/EnvioLoteRPS.svc");

    TVexaNFSeX mossoro;
    mossoro.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
    mossoro.Configuracoes().Geral().SetCodigoMunicipio(2408003);
    auto* t = dynamic_cast<TVexaNFSeProviderTinus*>(mossoro.Provider().get());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(dynamic_cast<TVexaNFSeProviderTinus102*>(t), nullptr);
    EXPECT_TRUE(t->RaizArg());
    const std::string base =
        producao ? "http://www.tinus.com.br/csp/mossoro/WSNFSE." : "http://www2.tinus.com.br/csp/testemos/WSNFSE.";
    for (const auto& [m, servico] : std::vector<std::pair<TMetodo, std::string>>{
             {tmRecepcionar, "RecepcionarLoteRps"},
             {tmConsultarSituacao, "ConsultarSituacaoLoteRps"},
             {tmConsultarLote, "ConsultarLoteRps"},
             {tmConsultarNFSePorRps, "ConsultarNfsePorRps"},
             {tmConsultarNFSe, "ConsultarNfse"},
             {tmCancelarNFSe, "CancelarNfse"}})
      EXPECT_EQ(t->GetWebServiceURL(m), base + servico + ".cls") << m;
    EXPECT_EQ(t->ConfigMsgDados().LoteRps().xmlns, producao ? NameSpaceTinus : NameSpaceTinusHomologacao);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

#include "Thema.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// Thema (Gaspar, Montenegro): every operation at the municipality's address of the
// environment, the service namespace from the family's own section.
TEST(CatalogoFamilias, ThemaMunicipalities) {
  struct Caso {
    int codigo;
    const char* producao;
    const char* homologacao;
  };
  const Caso casos[] = {
      {4205902, "http://nfse.gaspar.sc.gov.br:8080/nfse/services/NFSEremessa.NFSEremessaHttpSoap11Endpoint/",
       "http://nfsehml.gaspar.sc.gov.br/nfse/services/NFSEremessa.NFSEremessaHttpSoap11Endpoint/"},
      {4312401, "https://nfe.montenegro.rs.gov.br/thema-nfse/services/NFSEremessa.NFSEremessaHttpSoap11Endpoint/",
       "https://nfsehml.montenegro.rs.gov.br/nfsehml/services/NFSEremessa.NFSEremessaHttpSoap11Endpoint/"},
  };
  for (const Caso& k : casos) {
    for (bool producao : {true, false}) {
      SCOPED_TRACE(std::to_string(k.codigo) + (producao ? " producao" : " homologacao"));
      TVexaNFSeX c;
      c.Configuracoes().WebServices().Ambiente = producao ? taProducao : taHomologacao;
      c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
      auto* p = dynamic_cast<TVexaNFSeProviderThema*>(c.Provider().get());
      ASSERT_NE(p, nullptr);
      for (TMetodo m : {tmRecepcionar, tmRecepcionarSincrono, tmConsultarSituacao, tmConsultarLote,
                        tmConsultarNFSePorRps, tmConsultarNFSe, tmCancelarNFSe})
        EXPECT_EQ(p->GetWebServiceURL(m), producao ? k.producao : k.homologacao) << m;
      EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "http://server.nfse.thema.inf.br");
      EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, "http://server.nfse.thema.inf.br");
    }
  }
}

// Families whose namespaces and actions come from the catalogue: the class of each
// municipality's layout (Actcon at 2.02), the addresses and namespaces the sources give;
// Uba, whose only address is on another vendor's host, has no provider; eReceita's
// homologation namespace is not the production one, so the catalogue leaves it out.
TEST(CatalogoFamilias, CatalogueDrivenNamespaceFamilies) {
  struct Caso {
    int codigo;
    std::function<bool(IVexaNFSeXProvider*)> classe;
    TVersaoNFSe versao;
  };
  const std::vector<Caso> casos = {
      {3101508, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderActcon202*>(p) != nullptr; }, ve202},
      {3101102, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderActcon202*>(p) != nullptr; }, ve202},
      {3205309,
       [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderISSVitoria200*>(p) != nullptr; }, ve200},
      {1505502,
       [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDesenvolve203*>(p) != nullptr; }, ve203},
      {4310009, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderDigifred200*>(p) != nullptr; },
       ve200},
      {3164704, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProvidereReceita202*>(p) != nullptr; },
       ve202},
      {3167202, [](IVexaNFSeXProvider* p) { return dynamic_cast<TVexaNFSeProviderLibre204*>(p) != nullptr; }, ve204},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    ASSERT_NE(c.Provider(), nullptr);
    EXPECT_TRUE(k.classe(c.Provider().get()));
    EXPECT_EQ(c.Configuracoes().Geral().Versao, k.versao);
  }

  TVexaNFSeX vitoria;
  vitoria.Configuracoes().Geral().SetCodigoMunicipio(3205309);
  ASSERT_NE(vitoria.Provider(), nullptr);
  EXPECT_EQ(vitoria.Provider()->ConfigWebServices().Producao().Recepcionar,
            "https://wsnfse.vitoria.es.gov.br/producao/NotaFiscalService.asmx");
  EXPECT_EQ(vitoria.Provider()->ConfigWebServices().Homologacao().Recepcionar,
            "https://wsnfse.vitoria.es.gov.br/homologacao/NotaFiscalService.asmx");

  // Ubá: the newer public facts name Actcon 2.02 (no production address is public).
  TVexaNFSeX uba;
  uba.Configuracoes().Geral().SetCodigoMunicipio(3169901);
  EXPECT_EQ(uba.Configuracoes().Geral().Provedor, proActcon);
  EXPECT_EQ(uba.Configuracoes().Geral().Versao, ve202);

  TVexaNFSeX paraiso;
  paraiso.Configuracoes().Geral().SetCodigoMunicipio(3164704);
  ASSERT_NE(paraiso.Provider(), nullptr);
  EXPECT_EQ(paraiso.Provider()->ConfigWebServices().Producao().NameSpace,
            "http://webservice.ereceita.net.br/soap/NfseWebService");
  EXPECT_EQ(paraiso.Provider()->ConfigWebServices().Homologacao().NameSpace, "");
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

#include "MegaSoft.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// MegaSoft (Cromínia, Mairipotaba, Padre Bernardo, Pontalina, Professor Jamil): the
// family at layout 2.00, each municipality's address in both environments, the
// web-service namespace of the family's own section.
TEST(CatalogoFamilias, MegaSoftMunicipalities) {
  struct Caso {
    int codigo;
    const char* producao;
  };
  const Caso casos[] = {
      {5206503, "https://crominia.megasoftarrecadanet.com.br/crominia/ws/nfseSOAP"},
      {5212600, "https://mairipotaba.megasoftarrecadanet.com.br/ws/nfseSOAP"},
      {5215603, "https://padrebernardo.megasoftarrecadanet.com.br/padrebernardo/ws/nfseSOAP"},
      {5217708, "https://pontalina.megasoftarrecadanet.com.br/pontalina/ws/nfseSOAP"},
      {5218391, "https://professorjamil.megasoftarrecadanet.com.br/professorjamil/ws/nfseSOAP"},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.codigo);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = taProducao;
    c.Configuracoes().Geral().SetCodigoMunicipio(k.codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderMegaSoft200*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().Versao, ve200);
    EXPECT_EQ(p->GetWebServiceURL(tmGerar), k.producao);
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "http://ws.megasoftarrecadanet.com.br");
    EXPECT_EQ(p->ConfigWebServices().Homologacao().NameSpace, "http://ws.megasoftarrecadanet.com.br");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

#include "SigCorp.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// The SIGCORP rows: the ABRASF service on the default service namespace is SigCorp 2.03;
// the proprietary layout is SigISS (no family yet); rows without address name none.
TEST(CatalogoFamilias, SigCorpRowsSplitByAddress) {
  for (int codigo : {3145208, 3504503, 3530805}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderSigCorp203*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, ve203);
    EXPECT_EQ(p->ConfigWebServices().Producao().NameSpace, "http://tempuri.org/");
  }
  for (int codigo : {3529005, 4113700, 3109006}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proSigISS);
  }
  // Chapecó: the newer public facts name Publica.
  {
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(4204202);
    EXPECT_EQ(c.Configuracoes().Geral().Provedor, proPublica);
  }
  for (int codigo : {3131307, 3303203, 3554102}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    try {
      c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
      ADD_FAILURE() << "has a provider";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("não está associado a nenhum Provedor"), std::string::npos) << e.what();
    }
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

#include "Giss.Provider.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {

// The GISSONLINE rows: Giss at layout 2.04 (the sources give no addresses).
TEST(CatalogoFamilias, GissMunicipalities) {
  for (int codigo : {3548500, 2610707, 3523909, 3525904, 4128104}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    EXPECT_NE(dynamic_cast<TVexaNFSeProviderGiss204*>(c.Provider().get()), nullptr);
    EXPECT_EQ(c.Configuracoes().Geral().Versao, ve204);
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

// EloTech: layout 2.03 by default, its schema namespace from the provider section; a
// municipality whose source gives only a relative address has none of its own.
#include "EloTech.Provider.hpp"
namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
TEST(CatalogoFamilias, EloTechMunicipalities) {
  {
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = taProducao;
    c.Configuracoes().Geral().SetCodigoMunicipio(4110706);
    auto* p = dynamic_cast<TVexaNFSeProviderEloTech203*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->ConfigGeral().Versao, ve203);
    EXPECT_EQ(p->GetWebServiceURL(tmRecepcionarSincrono), "http://tributos.irati.pr.gov.br:9800/WSIss/nfseService");
    EXPECT_EQ(p->ConfigWebServices().Producao().XMLNameSpace, "http://shad.elotech.com.br/schemas/iss/nfse_v2_03.xsd");
  }
  TVexaNFSeX c;
  c.Configuracoes().WebServices().Ambiente = taProducao;
  c.Configuracoes().Geral().SetCodigoMunicipio(4114807);
  auto* p = dynamic_cast<TVexaNFSeProviderEloTech203*>(c.Provider().get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->ConfigGeral().Versao, ve203);
  EXPECT_EQ(p->ConfigWebServices().Producao().RecepcionarSincrono, "");
}
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa

// SigISSWeb: Araras and Leme select the family; their rows give no address, so an
// operation ends with the missing-address error and sends nothing.
#include "SigISSWeb.Provider.hpp"
#include "VexaNFSeXWebservices.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
TEST(CatalogoFamilias, SigISSWebMunicipalities) {
  for (int codigo : {3503307, 3526704}) {
    SCOPED_TRACE(codigo);
    TVexaNFSeX c;
    c.Configuracoes().WebServices().Ambiente = taProducao;
    c.Configuracoes().Geral().Emitente().WSUser = "12345678909";
    c.Configuracoes().Geral().Emitente().WSSenha = "senha";
    c.Configuracoes().Geral().SetCodigoMunicipio(codigo);
    auto* p = dynamic_cast<TVexaNFSeProviderSigISSWeb*>(c.Provider().get());
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetWebServiceURL(tmGerarToken), "");
    c.GerarToken();
    const TNFSeGerarTokenResponse& r = c.WebService().GerarToken();
    ASSERT_EQ(r.Erros().Count(), 1);
    EXPECT_EQ(r.Erros().Items(0).Codigo, "X999");
    EXPECT_NE(r.Erros().Items(0).Descricao.find("Não informado a URL de Produção"), std::string::npos);
  }
}
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
