#include "SmarAPD.Provider.hpp"

#include <openssl/evp.h>


#include "SmarAPD.GravarXml.hpp"
#include "SmarAPD.LerXml.hpp"
#include "VexaCertStore.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConfiguracoes.hpp"
#include "VexaNFSeXConsts.hpp"
#include "VexaNFSeXDocumentoRecebido.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaNFSeXWebservicesResponse.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {


const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderSmarAPD> RegSmarAPD(proSmarAPD, {ve100});

// An empty code and a description of the family's own.
void AdicionarErroProvedor(TNFSeWebserviceResponse& Response, std::string_view Descricao) {
  TVexaNFSeXProvider::AdicionarErro(Response, "", Descricao);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Client

TVexaNFSeXWebserviceSmarAPD::TVexaNFSeXWebserviceSmarAPD(TVexaDFe* AOwner, TMetodo AMetodo, const std::string& AURL,
                                                         const std::string& ANameSpace)
    : TVexaNFSeXWebserviceSoap11(AOwner, AMetodo, AURL, "POST", "text/xml"), FNameSpace(ANameSpace) {}

std::string TVexaNFSeXWebserviceSmarAPD::HashSenha(const std::string& ASenha) {
  if (Trim(ASenha).empty()) return {};
  const std::string dados = NativeStringToAnsi(AnsiUpperCase(ASenha));
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int tamanho = 0;
  if (EVP_Digest(dados.data(), dados.size(), md, &tamanho, EVP_sha1(), nullptr) != 1)
    throw EVexaDFeException("Erro ao calcular o SHA-1 da senha: " + platform::UltimoErroOpenSSL());
  return platform::Base64Encode(std::string_view(reinterpret_cast<const char*>(md), tamanho));
}

std::string TVexaNFSeXWebserviceSmarAPD::GetDadosUsuario() {
  std::string usuario, senha;
  ObterCredenciais(usuario, senha);
  return "<cpfUsuario>" + EscaparTextoXml(usuario) + "</cpfUsuario><hashSenha>" + HashSenha(Dados().WSSenha) +
         "</hashSenha>";
}

std::string TVexaNFSeXWebserviceSmarAPD::MascararCredenciais(const std::string& ATexto) {
  // The digest first: masking the password first could cut into it.
  const std::string hash = HashSenha(Dados().WSSenha);
  const std::string r = hash.empty() ? ATexto : StringReplace(ATexto, hash, "********", rfReplaceAll);
  return TVexaNFSeXWebserviceSoap11::MascararCredenciais(r);
}

std::string TVexaNFSeXWebserviceSmarAPD::Enviar(const std::string& Operacao, const std::string& Conteudo,
                                                const std::string& AMSG) {
  FPMsgOrig = AMSG;
  const std::string corpo = "<sil:" + Operacao + " xmlns:sil=\"" + ParseText(FNameSpace, false) + "\">" + Conteudo +
                            "</sil:" + Operacao + ">";
  return Executar("", corpo, {}, {});
}

std::string TVexaNFSeXWebserviceSmarAPD::Recepcionar(const std::string&, const std::string& AMSG) {
  return Enviar("nfdEntrada", GetDadosUsuario() + "<nfd>" + EscaparTextoXml(AMSG) + "</nfd>", AMSG);
}

std::string TVexaNFSeXWebserviceSmarAPD::ConsultarLote(const std::string&, const std::string& AMSG) {
  std::string inscricao;
  if (auto* cfg = dynamic_cast<TConfiguracoesNFSe*>(FPConfiguracoes)) inscricao = cfg->Geral().Emitente().InscMun;
  return Enviar("nfdSaida",
                GetDadosUsuario() + "<inscricaoMunicipal>" + EscaparTextoXml(inscricao) + "</inscricaoMunicipal>" +
                    "<recibo>" + EscaparTextoXml(AMSG) + "</recibo>",
                AMSG);
}

std::string TVexaNFSeXWebserviceSmarAPD::ConsultarLinkNFSe(const std::string&, const std::string& AMSG) {
  return Enviar("urlNfd", AMSG, AMSG);
}

std::string TVexaNFSeXWebserviceSmarAPD::Cancelar(const std::string&, const std::string& AMSG) {
  return Enviar("nfdEntradaCancelar", GetDadosUsuario() + "<nfd>" + EscaparTextoXml(AMSG) + "</nfd>", AMSG);
}

namespace {

// "tag [name]" in place of every "tag " + Abre + name + Fecha of ATexto.
std::string RepararCitacao(const std::string& ATexto, std::string_view Abre, std::string_view Fecha) {
  const std::string kAbre = "tag " + std::string(Abre);
  std::string r;
  r.reserve(ATexto.size());
  size_t i = 0;
  for (;;) {
    const size_t p = ATexto.find(kAbre, i);
    if (p == std::string::npos) {
      r.append(ATexto, i, std::string::npos);
      return r;
    }
    r.append(ATexto, i, p - i);
    r += "tag [";
    const size_t nome = p + kAbre.size();
    size_t fim = nome;
    while (fim < ATexto.size() && std::string_view(" \t<>&").find(ATexto[fim]) == std::string_view::npos) ++fim;
    if (ATexto.compare(fim, Fecha.size(), Fecha) == 0) {
      r.append(ATexto, nome, fim - nome);
      r += "]";
      i = fim + Fecha.size();
    } else {
      i = nome;
    }
  }
}

// The text steps for a carried document that is not well-formed once decoded.
std::string RepararDecodificado(const std::string& ATexto) {
  return TVexaNFSeXWebserviceSmarAPD::RepararCitacaoDeTagDecodificada(RemoverCaracteresDesnecessarios(ATexto));
}

}  // namespace

std::string TVexaNFSeXWebserviceSmarAPD::RepararCitacaoDeTag(const std::string& ATexto) {
  return RepararCitacao(ATexto, "&lt;", "&gt;");
}

std::string TVexaNFSeXWebserviceSmarAPD::RepararCitacaoDeTagDecodificada(const std::string& ATexto) {
  return RepararCitacao(ATexto, "<", ">");
}

std::string TVexaNFSeXWebserviceSmarAPD::TratarXmlRetornado(const std::string& aXML) {
  std::string r = TVexaNFSeXWebserviceSoap11::TratarXmlRetornado(aXML);
  // Not XML as it stands: the text steps first (the core then mends references XML does
  // not know).
  if (!XmlBemFormado(r)) r = RepararCitacaoDeTag(RemoverCaracteresDesnecessarios(r));
  return DecodificarElementoCarregado(RemoverDeclaracaoXML(r), "return", &RepararDecodificado);
}

// ---------------------------------------------------------------------------------------
// Provider

std::string TVexaNFSeProviderSmarAPD::NameSpaceCatalogo() const { return WebServiceDoAmbiente().NameSpace; }

void TVexaNFSeProviderSmarAPD::Configuracao() {
  TVexaNFSeProviderProprio::Configuracao();
  TConfigGeral& g = GetConfigGeral();
  g.Identificador = "id";
  g.ModoEnvio = meLoteAssincrono;
  g.ConsultaNFSe = false;
  g.DetalharServico = true;
  g.Autenticacao().RequerLogin = true;
  TVexaNFSeXServicosDispobilizados& s = g.ServicosDisponibilizados();
  s.EnviarLoteAssincrono = true;
  s.ConsultarLote = true;
  s.ConsultarLinkNfse = true;
  s.CancelarNfse = true;
  g.Particularidades().PermiteTagOutrasInformacoes = true;
  g.Particularidades().PermiteMaisDeUmServico = true;

  TConfigAssinar& a = GetConfigAssinar();
  a.LoteRps = true;
  a.CancelarNFSe = true;
  a.IncluirURI = false;

  SetXmlNameSpace(NameSpaceCatalogo());
  TConfigMsgDados& m = GetConfigMsgDados();
  m.LoteRps().InfElemento = "nfd";
  m.LoteRps().DocElemento = "tbnfd";
  m.CancelarNFSe().xmlns.clear();
  m.CancelarNFSe().InfElemento = "nfdEntradaCancelar";
  m.CancelarNFSe().DocElemento = "nfd";

  SetNomeXSD("***");
  TConfigSchemas& sc = GetConfigSchemas();
  sc.Recepcionar = "WSEntradaNfd.xsd";
  sc.ConsultarLote = "WSSaidaNfd.xsd";
  sc.CancelarNFSe = "WSEntradaCancelar.xsd";
  sc.ConsultarLinkNFSe = "WSUtil.xsd";
  sc.Validar = false;
}

std::unique_ptr<TNFSeWClass> TVexaNFSeProviderSmarAPD::CriarGeradorXml(TNFSe& ANFSe) {
  auto w = TNFSeWClass::Criar<TNFSeW_SmarAPD>(shared_from_this());
  w->NFSe = &ANFSe;
  return w;
}

std::unique_ptr<TNFSeRClass> TVexaNFSeProviderSmarAPD::CriarLeitorXml(TNFSe& ANFSe) {
  auto r = TNFSeRClass::Criar<TNFSeR_SmarAPD>(shared_from_this());
  r->NFSe = &ANFSe;
  return r;
}

std::unique_ptr<TVexaNFSeXWebservice> TVexaNFSeProviderSmarAPD::CriarServiceClient(TMetodo AMetodo) {
  const std::string URL = ExigirURL(AMetodo);
  const std::string& ns = ExigirChaveCatalogo(DefaultNameSpaceURI(), "NameSpace", "SmarAPD");
  return std::make_unique<TVexaNFSeXWebserviceSmarAPD>(Owner(), AMetodo, URL, ns);
}

void TVexaNFSeProviderSmarAPD::ValidarSchema(TNFSeWebserviceResponse& Response, TMetodo aMetodo) {
  TVexaNFSeProviderProprio::ValidarSchema(Response, aMetodo);
  // The link query is the one request without the user block.
  if (Response.Erros().Count() > 0 ||
      (aMetodo != tmRecepcionar && aMetodo != tmConsultarLote && aMetodo != tmCancelarNFSe))
    return;
  const TEmitenteConfNFSe& e = ConfiguracoesNFSeObrigatoria().Geral().Emitente();
  if (Trim(e.WSUser).empty()) AdicionarErro(Response, Cod119, Desc119);
  if (Trim(e.WSSenha).empty()) AdicionarErro(Response, Cod120, Desc120);
}

std::string TVexaNFSeProviderSmarAPD::PrepararRpsParaLote(const std::string& aXml) {
  return "<nfd>" + SeparaDados(aXml, "nfd", false, true, true) + "</nfd>";
}

void TVexaNFSeProviderSmarAPD::GerarMsgDadosEmitir(TNFSeEmiteResponse& Response, TNFSeParamsResponse& Params) {
  Response.ArquivoEnvio = "<tbnfd>" + Params.Xml + "</tbnfd>";
}

void TVexaNFSeProviderSmarAPD::ProcessarMensagemErros(TVexaXmlNode* RootNode, TNFSeWebserviceResponse& Response,
                                                      const std::string& AListTag, const std::string& AMessageTag) {
  TVexaXmlNode* lista = RootNode;
  if (!AListTag.empty())
    if (TVexaXmlNode* l = Filho(RootNode, AListTag)) lista = l;
  if (!lista) return;
  for (TVexaXmlNode* msg : lista->Childrens().FindAllAnyNs(AMessageTag)) {
    const std::string conteudo = Trim(msg->Content());
    if (conteudo.find("Erro:") != std::string::npos) {
      const std::string interno = LerStr(msg, "return");
      TNFSeEventoCollectionItem& e = Response.Erros().New();
      e.Descricao = interno.empty() ? conteudo : interno;
      continue;
    }
    const std::string codigo = LerStr(msg, "Codigo");
    const std::string descricao = LerStr(msg, "Descricao");
    if (codigo.empty() || descricao.empty()) continue;
    TNFSeEventoCollectionItem& e = Response.Erros().New();
    e.Codigo = codigo;
    e.Descricao = descricao;
  }
}

void TVexaNFSeProviderSmarAPD::TratarRetornoEmitir(TNFSeEmiteResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "return");
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* recibo = Filho(Filho(Filho(Raiz, "return"), "nfd"), "recibo");
    if (!recibo) {
      // No receipt is no accepted lot: there would be nothing to query it by.
      if (Response.Sucesso) AdicionarErroProvedor(Response, "Recibo do lote não retornado pelo provedor.");
      return;
    }
    Response.Protocolo = LerStr(recibo, "codrecibo");
    Response.Data = ObterConteudoTag(Filho(recibo, "datahora"), tcDatVcto).AsDateTime();
    Response.Sucesso = LerStr(recibo, "Sucesso") != "N";
    // A refused lot whose answer carries no message of its own is still a failure.
    if (!Response.Sucesso && Response.Erros().Count() == 0)
      AdicionarErroProvedor(Response, "Lote recusado pelo provedor (Sucesso = N).");
  });
}

void TVexaNFSeProviderSmarAPD::PrepararConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  if (Response.Protocolo.empty()) {
    AdicionarErro(Response, Cod101, Desc101);
    return;
  }
  Response.ArquivoEnvio = "<recibo><codrecibo>" + EscaparTextoXml(Response.Protocolo) + "</codrecibo></recibo>";
}

void TVexaNFSeProviderSmarAPD::TratarRetornoConsultaLoteRps(TNFSeConsultaLoteRpsResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "return");
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* retorno = Filho(Raiz, "return");
    // Each NFS-e into the invoice sent from its RPS, one NFS-e each (indexed once: a lot
    // answer costs one pass however many NFS-e it brings).
    TIndiceNotas enviadas(abrasf::Componente(FAOwner).NotasFiscais());
    bool carregada = false;
    for (TVexaXmlNode* tbnfd : Filhos(retorno, "tbnfd")) {
      TVexaXmlNode* nota = Filho(Filho(Filho(tbnfd, "nfdok"), "NewDataSet"), "NOTA_FISCAL");
      if (!nota) continue;
      Response.NumeroNota = LerStr(nota, "NumeroNota");
      SalvarXmlNfse(CarregarXmlNfse(enviadas.PorRps(LerStr(nota, "NumeroRps")), *tbnfd));
      carregada = true;
    }
    if (!carregada) AdicionarErro(Response, Cod203, Desc203);
  });
}

void TVexaNFSeProviderSmarAPD::PrepararConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  const TInfConsultaLinkNFSe& inf = Response.InfConsultaLinkNFSe();
  if (Trim(inf.NumeroNFSe).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (Trim(inf.SerieNFSe).empty()) {
    AdicionarErro(Response, Cod112, Desc112);
    return;
  }
  const TGeralConfNFSe& g = ConfiguracoesNFSeObrigatoria().Geral();
  Response.ArquivoEnvio = "<codigoMunicipio>" + std::to_string(g.CodigoMunicipio()) + "</codigoMunicipio>" +
                          "<numeroNfd>" + EscaparTextoXml(inf.NumeroNFSe) + "</numeroNfd>" + "<serieNfd>" +
                          EscaparTextoXml(inf.SerieNFSe) + "</serieNfd>" + "<inscricaoMunicipal>" +
                          OnlyNumber(g.Emitente().InscMun) + "</inscricaoMunicipal>";
}

void TVexaNFSeProviderSmarAPD::TratarRetornoConsultaLinkNFSe(TNFSeConsultaLinkNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) {
    ProcessarMensagemErros(Raiz, Response, "", "return");
    Response.Sucesso = Response.Erros().Count() == 0;
    TVexaXmlNode* util = Filho(Filho(Raiz, "return"), "util");
    if (!util) {
      AdicionarErro(Response, Cod203, Desc203);
      return;
    }
    Response.Link = LerLink(util, "urlAutenticidade");
    Response.Protocolo.clear();
    const int p = Pos("&CHAVE=", UpperCase(Response.Link));
    if (p > 0) Response.Protocolo = Trim(Copy(Response.Link, p + 7, 12));
  });
}

void TVexaNFSeProviderSmarAPD::PrepararCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  const TInfCancelamento& inf = Response.InfCancelamento();
  if (Trim(inf.NumeroNFSe).empty()) {
    AdicionarErro(Response, Cod108, Desc108);
    return;
  }
  if (Trim(inf.MotCancelamento).empty()) {
    AdicionarErro(Response, Cod110, Desc110);
    return;
  }
  const std::string inscricao = OnlyNumber(ConfiguracoesNFSeObrigatoria().Geral().Emitente().InscMun);
  Response.ArquivoEnvio = "<nfd><inscricaomunicipalemissor>" + inscricao + "</inscricaomunicipalemissor>" +
                          "<numeronf>" + EscaparTextoXml(inf.NumeroNFSe) + "</numeronf>" + "<motivocancelamento>" +
                          EscaparTextoXml(inf.MotCancelamento) + "</motivocancelamento>" + "<datacancelamento>" +
                          FormatDateTime("dd/mm/yyyy", Now()) + "</datacancelamento></nfd>";
}

void TVexaNFSeProviderSmarAPD::TratarRetornoCancelaNFSe(TNFSeCancelaNFSeResponse& Response) {
  abrasf::LerResposta(Response, [&](TVexaXmlNode* Raiz) { ProcessarMensagemErros(Raiz, Response, "", "return"); });
}

}  // namespace vexa
