/*
 * Builds Kalana requests on the ABRASF version 1 kit. MontarFamiliaKalana describes the six
 * operations, and MontarCorpo then splits them: the four listed in ConteudosKalana have their
 * message root unwrapped and the access key placed beside the content, while the NFS-e query and
 * the cancellation get the kit's own body. The element to send comes from the operation table and
 * the root to unwrap from ConteudosKalana, so a change to one of the four must be checked in both.
 */
#include "Kalana.Provider.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXABRASFComum.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaNFSeXProviderManager.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {

namespace {

const TVexaNFSeXProviderManager::TRegistro<TVexaNFSeProviderKalana> RegKalana(proKalana);

// The operations that send the content of the ABRASF message's root under the vendor's
// root, with the key.
struct TConteudoKalana {
  TMetodo Metodo;
  const char* Raiz;        // the ABRASF root whose content is sent
  bool ChaveDepois;        // the key after the content
};
// The root to unwrap need not match the element sent: the query by RPS takes its content from
// ConsultarNfseRpsEnvio but goes out as wsn:ConsultarNfsePorRpsEnvio.
constexpr TConteudoKalana ConteudosKalana[] = {
    {tmRecepcionar, "EnviarLoteRpsEnvio", false},
    {tmConsultarLote, "ConsultarLoteRpsEnvio", false},
    {tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio", true},
    {tmConsultarNFSePorRps, "ConsultarNfseRpsEnvio", false},
};

// A null result is not an error: it tells MontarCorpo to use the kit's body.
const TConteudoKalana* ConteudoDe(TMetodo AMetodo) {
  for (const TConteudoKalana& c : ConteudosKalana)
    if (c.Metodo == AMetodo) return &c;
  return nullptr;
}

TOperacaoFamilia OperacaoKalana(TMetodo AMetodo, const std::string& AElemento, std::vector<std::string> ARespostas) {
  // The "wsn" prefix must stay the same as the one declared in f.Namespaces, or the element would
  // have an undeclared prefix.
  return {AMetodo, {"wsn:" + AElemento}, "", std::move(ARespostas)};
}

TFamiliaABRASFv1 MontarFamiliaKalana() {
  TFamiliaABRASFv1 f;
  f.Operacoes = {
      OperacaoKalana(tmRecepcionar, "EnviarLoteRpsEnvio", {"EnviarLoteRpsResposta"}),
      OperacaoKalana(tmConsultarLote, "ConsultarLoteRpsEnvio", {"ConsultarLoteRpsResposta"}),
      OperacaoKalana(tmConsultarSituacao, "ConsultarSituacaoLoteRpsEnvio", {"ConsultarSituacaoLoteRpsResposta"}),
      OperacaoKalana(tmConsultarNFSePorRps, "ConsultarNfsePorRpsEnvio", {"ConsultarNfsePorRpsResposta"}),
      OperacaoKalana(tmConsultarNFSe, "ConsultarNfseRequest", {"outputXML", "ConsultarNfseResposta"}),
      OperacaoKalana(tmCancelarNFSe, "CancelarNfseRequest", {"outputXML", "CancelarNfseResposta"}),
  };
  f.Namespaces = {{"wsn", TTextoFamilia::Catalogo(TTextoFamilia::toCatalogoNameSpace)}};
  f.AcaoBase = TTextoFamilia::Fixo("");
  // A well-formed answer is read as received (the walk decodes "outputXML" one level);
  // references are mended in one that is not.
  f.Limpeza = {TPassoLimpeza(lpCorpoSoap), TPassoLimpeza(lpParseText)};

  TConfigFamiliaABRASF& c = f.Config;
  c.UseCertificateHTTP = false;
  c.Autenticacao = {&TVexaNFSeXAutenticacao::RequerChaveAcesso};

  f.Escritor.FormItemLServico = filsSemFormatacao;
  return f;
}

}  // namespace

std::string TVexaNFSeXWebserviceKalana::GetChave() {
  // The key is joined into raw XML text, so it has to be escaped; a bare ampersand in it would
  // make the whole request malformed.
  return "<Chave>" + abrasf::Valor(Dados().WSChaveAcesso) + "</Chave>";
}

std::string TVexaNFSeXWebserviceKalana::MontarCorpo(const TOperacaoFamilia& AOperacao, const std::string& ACabecalho,
                                                    const std::string& AMSG) {
  const TConteudoKalana* c = ConteudoDe(AOperacao.Metodo);
  if (c == nullptr) return TVexaNFSeXWebserviceFamiliaABRASF::MontarCorpo(AOperacao, ACabecalho, AMSG);
  // An empty content would be sent as a valid-looking request.
  if (SeparaDados(AMSG, c->Raiz, true).empty())
    throw EVexaNFSeException(std::string("Elemento ") + c->Raiz + " não encontrado na mensagem do provedor Kalana.");
  // Unlike the test above, this call asks for the content alone, because the vendor's element
  // takes the place of the root.
  const std::string conteudo = SeparaDados(AMSG, c->Raiz);
  const std::string chave = GetChave();
  // Taking the first name relies on the list not being empty; OperacaoKalana gives each operation
  // exactly one.
  const std::string& elemento = AOperacao.Elementos.front();
  // For the lot, wsn:EnviarLoteRpsEnvio holds Chave and then the content; for the lot situation
  // ChaveDepois is true and Chave comes last.
  return "<" + elemento + ">" + (c->ChaveDepois ? conteudo + chave : chave + conteudo) + "</" + elemento + ">";
}

const TFamiliaABRASFv1& TVexaNFSeProviderKalana::Familia() const {
  static const TFamiliaABRASFv1 f = MontarFamiliaKalana();
  return f;
}

void TVexaNFSeProviderKalana::Configuracao() {
  // The base runs first so that it cannot overwrite the setting below.
  TVexaNFSeProviderFamiliaV1::Configuracao();
  ConfigGeral().Autenticacao().RequerCertificado = false;
}

}  // namespace vexa
