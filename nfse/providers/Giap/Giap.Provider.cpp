#include "Giap.Provider.hpp"

#include <exception>
#include <vector>

#include "Giap.GravarXml.hpp"
#include "Giap.LerXml.hpp"
#include "VexaBase.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderGiap> RegGiap(proGiap, {ve100});

constexpr int kStatusEmitida = 200;

std::string Elemento(const char* Tag, const std::string& Conteudo) {
  return std::string("<") + Tag + ">" + Conteudo + "</" + Tag + ">";
}
std::string Valor(const char* Tag, const std::string& Texto) { return Elemento(Tag, EscaparTextoXml(Texto)); }

// "code" or "message" of a "messages" element: the attribute, else the child.
std::string CampoMensagem(const TVexaXmlNode* AMensagem, const char* ANome) {
  if (const TVexaXmlAttribute* a = AMensagem->Attributes().Items(ANome)) return Trim(a->Content());
  return LerStr(AMensagem, ANome);
}

int Status(const TVexaXmlNode* ANota) { return StrToIntDef(Trim(LerStr(ANota, "statusEmissao")), 0); }

// The "notaFiscal" of the request whose "numeroRps" is ARps, as written; empty when none.
std::string NotaDoEnvio(const std::string& AEnvio, const std::string& ARps) {
  TVexaXmlDocument doc;
  try {
    doc.LoadFromXml(AEnvio);
  } catch (const std::exception&) {
    return {};
  }
  for (const TVexaXmlNode* nota : Filhos(doc.Root(), "notaFiscal"))
    if (LerStr(Filho(nota, "dadosPrestador"), "numeroRps") == ARps) return nota->OuterXml();
  return {};
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceGiap::TVexaNFSeXWebserviceGiap(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL)
    : TVexaNFSeXWebserviceNoSoap(AOwner, AMetodo, AURL, "POST", "application/xml") {}

std::string TVexaNFSeXWebserviceGiap::Autorizacao(const std::string& AInscMun, const std::string& AChave) {
  return AInscMun + "-" + AChave;
}

void TVexaNFSeXWebserviceGiap::SetHeaders(THttpHeader& aHeaderReq) {
  std::string inscMun;
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) inscMun = cfg->Geral().Emitente().InscMun;
  const std::string chave = Dados().WSChaveAutoriz;
  aHeaderReq.AddHeader("Authorization", Autorizacao(inscMun, chave));
  aHeaderReq.AddHeader("postman-token", chave);
}

std::string TVexaNFSeXWebserviceGiap::TratarXmlRetornado(const std::string& aXML) {
  const std::string r = Trim(GetSoapBody(aXML));
  if (r.find('<') == std::string::npos || r.find('>') == std::string::npos)
    return "<nfeReposta><notaFiscal><messages><code></code><message>" + EscaparTextoXml(r) +
           "</message><Correcao></Correcao></messages></notaFiscal></nfeReposta>";
  if (XmlBemFormado(r)) return r;
  return Trim(RepararReferenciasXml(RemoverCaracteresDesnecessarios(RemoverIdentacao(RemoverDeclaracaoXML(r)))));
}

std::string TVexaNFSeXWebserviceGiap::Enviar(const std::string& AMSG) {
  FPMsgOrig = AMSG;
  return Executar("", AMSG, {}, {});
}

std::string TVexaNFSeXWebserviceGiap::Recepcionar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }
std::string TVexaNFSeXWebserviceGiap::ConsultarNFSePorRps(const std::string&, const std::string& AMSG) {
  return Enviar(AMSG);
}
std::string TVexaNFSeXWebserviceGiap::Cancelar(const std::string&, const std::string& AMSG) { return Enviar(AMSG); }

// ---------------------------------------------------------------------------------------
// Provider

void TVexaNFSeProviderGiap::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador.clear();
  g.QuebradeLinha = "\r\n";
  g.UseCertificateHTTP = false;
  g.UseAuthorizationHeader = true;
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaLote = false;
  g.ConsultaNFSe = false;
  g.Autenticacao().RequerCertificado = false;
  g.Autenticacao().RequerChaveAutorizacao = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarRps = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;

  SetXmlNameSpace("");
  TConfigMsgDados& m = GetConfigMsgDados();
  m.XmlRps().InfElemento = "notaFiscal";
  m.XmlRps().DocElemento = "nfe";
  m.LoteRps().InfElemento = "notaFiscal";
  m.LoteRps().DocElemento = "nfe";
  GetConfigSchemas().Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderGiap::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_Giap>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderGiap::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_Giap>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderGiap::CriarServiceClient(TMetodo AMetodo) {
  return std::make_unique<TVexaNFSeXWebserviceGiap>(Owner(), AMetodo, ExigirURL(AMetodo));
}

void TVexaNFSeProviderGiap::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  const TConfiguracoesNFSe* cfg = ConfiguracoesNFSe();
  if (cfg == nullptr || Trim(cfg->Geral().Emitente().WSChaveAutoriz).empty()) AdicionarErro(Response, Cod125, Desc125);
}

std::string TVexaNFSeProviderGiap::PrepararRpsParaLote(const std::string& aXml) { return aXml; }

void TVexaNFSeProviderGiap::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = "<nfe>" + Params.Xml + "</nfe>";
}

void TVexaNFSeProviderGiap::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                   const std::string&, const std::string&) {
  if (RootNode == nullptr) return;
  std::vector<TVexaXmlNode*> notas = Filhos(RootNode, "notaFiscal");
  if (notas.empty()) notas.push_back(RootNode);
  for (const TVexaXmlNode* nota : notas) {
    if (Status(nota) == kStatusEmitida) continue;
    for (const TVexaXmlNode* msg : Filhos(nota, "messages")) {
      TNFSeEventoCollectionItem& e = Response.Erros().New();
      e.Codigo = CampoMensagem(msg, "code");
      e.Descricao = CampoMensagem(msg, "message");
      e.Correcao.clear();
    }
  }
}

void TVexaNFSeProviderGiap::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    const std::vector<TVexaXmlNode*> notas = Filhos(Root, "notaFiscal");
    if (notas.empty()) {
      if (Response.Erros().Count() == 0) AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    TNotasFiscais& notasFiscais = abrasf::Componente(FAOwner).NotasFiscais();
    for (const TVexaXmlNode* nota : notas) {
      if (Status(nota) != kStatusEmitida) continue;
      Response.NumeroNota = LerStr(nota, "numeroNota");
      Response.CodigoVerificacao = LerStr(nota, "codigoVerificacao");
      Response.Situacao = LerStr(nota, "statusEmissao");
      Response.Link = StringReplace(LerStr(nota, "link"), "&amp;", "&", rfReplaceAll);
      Response.NumeroRps = LerStr(nota, "numeroRps");
      TNFSeResumoCollectionItem& resumo = Response.Resumos().New();
      resumo.NumeroNota = Response.NumeroNota;
      resumo.CodigoVerificacao = Response.CodigoVerificacao;
      resumo.NumeroRps = Response.NumeroRps;
      resumo.Link = Response.Link;
      resumo.Situacao = Response.Situacao;

      // The invoice of the RPS, else a new one from the RPS as it was sent.
      TNotaFiscal* existente = notasFiscais.FindByRps(Response.NumeroRps);
      if (existente == nullptr) {
        const std::string enviada = NotaDoEnvio(Response.ArquivoEnvio, Response.NumeroRps);
        existente = &CarregarXmlNfse(nullptr, enviada.empty() ? Response.ArquivoEnvio : enviada);
      }
      TNFSe& nfse = existente->NFSe();
      nfse.Numero = Response.NumeroNota;
      nfse.CodigoVerificacao = Response.CodigoVerificacao;
      nfse.Link = Response.Link;
      nfse.IdentificacaoRps.Numero = Response.NumeroRps;
      nfse.tpXML = txmlNFSe;
      existente->LerXML(existente->GerarXML());
      SalvarXmlNfse(*existente);
    }
  });
  Response.Sucesso = Response.Erros().Count() == 0;
}

void TVexaNFSeProviderGiap::PrepararConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  if (Trim(Response.CodigoVerificacao).empty()) {
    AdicionarErro(Response, Cod117, Desc117);
    return;
  }
  const std::string inscMun = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio = Elemento("consulta", Elemento("inscricaoMunicipal", inscMun) +
                                                   Valor("codigoVerificacao", Response.CodigoVerificacao));
}

void TVexaNFSeProviderGiap::TratarRetornoConsultaNFSeporRps(TNFSeConsultaNFSeporRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.Sucesso = Response.Erros().Count() == 0;
    Response.CodigoVerificacao = LerStr(Root, "codVerificacao");
    static_cast<TNFSeWebserviceResponse&>(Response).CodigoVerificacao = Response.CodigoVerificacao;
    const std::string existe = LerStr(Root, "notaExiste");
    if (existe == "Sim") {
      Response.DescSituacao = "Nota Autorizada";
    } else if (existe == "Cancelada") {
      Response.DescSituacao = "Nota Cancelada";
      Response.Cancelamento().DataHora = LerData(Root, "dataCancelamento", tcDatVcto);
      Response.Cancelamento().Motivo = "Nota Cancelada";
    } else {
      Response.DescSituacao = "Nota não Encontrada";
    }
    Response.NumeroNota = LerStr(Root, "numeroNota");
    Response.Link = LerStr(Root, "wsLink");
    Response.Data = LerData(Root, "dataEmissao", tcDatVcto);
  });
  Response.Sucesso = Response.Erros().Count() == 0;
}

void TVexaNFSeProviderGiap::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (Trim(inf.CodCancelamento).empty()) {
    AdicionarErro(Response, Cod109, Desc109);
    return;
  }
  if (Trim(inf.NumeroNFSe).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  Response.ArquivoEnvio = Elemento(
      "nfe", Elemento("cancelaNota", Valor("codigoMotivo", inf.CodCancelamento) + Valor("numeroNota", inf.NumeroNFSe)));
}

void TVexaNFSeProviderGiap::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Root) {
    ProcessarMensagemErros(Root, Response);
    Response.NumeroLote = LerStr(Root, "NumeroLote");
    if (Filho(Root, "notaFiscal") == nullptr) AdicionarErro(Response, Cod203, Desc203);
  });
  Response.Sucesso = Response.Erros().Count() == 0;
}

std::string TVexaNFSeProviderGiap::SituacaoTributariaToStr(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao: return "1";
    case stNormal: return "0";
    default: return {};
  }
}

TnfseSituacaoTributaria TVexaNFSeProviderGiap::StrToSituacaoTributaria(bool& ok, std::string_view s) {
  ok = true;
  if (s == "1") return stRetencao;
  if (s == "0") return stNormal;
  ok = false;
  return stNormal;
}

std::string TVexaNFSeProviderGiap::SituacaoTributariaDescricao(TnfseSituacaoTributaria t) {
  switch (t) {
    case stRetencao: return "1 - Sim";
    case stNormal: return "0 - Não";
    default: return {};
  }
}

}  // namespace vexa
